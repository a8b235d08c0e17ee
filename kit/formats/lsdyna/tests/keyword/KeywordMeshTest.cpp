// The mesh of keyword decks through the library: nodes with their constraint codes, the
// element classes and their degenerate shapes, generated mass properties, and the passes'
// handling of includes, offsets, transformations, *END and failures.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"

namespace keyword_mesh_test {

namespace {

using KeywordMesh = KeywordLibTest;

enum { kSpec = 12, kExtType = 8, kNameA = 31, kNameB = 32, kEmtCsys = 13, kPins = 41 };

TEST_F(KeywordMesh, NodesAndTheirConstraintCodes)
{
    read("*KEYWORD\n*NODE\n" + NodeCard(5, 1, 2, 3) + "7,0,0,0,2.0000000000000001,4\n" +
         NodeCard(5, 4, 5, 6) + "*NODE_RIGID_SURFACE\n" + NodeCard(9, 1, 1, 1, "7", "0") + "*ELEMENT_BEAM\n" +
         IntCard({1, 1, 5, 7}) + "*END\n");
    EXPECT_EQ(numNodes(), 3);
    ExpectPoint(node(5), 4, 5, 6, "a node given twice keeps its last coordinates");
    EXPECT_EQ(nodeIndex(7), 2);
    EXPECT_EQ(nodeIndex(9), 3);
    // The node's codes constrain y and the x and y rotations; node 9 all translations.
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &found);
    auto* rcase = static_cast<vis_RCase*>(found);
    ASSERT_NE(rcase, nullptr);
    int count = 0, tags[31] = {};
    vis_RCaseSPCTag(rcase, nodeIndex(7), &count, tags);
    EXPECT_EQ(std::vector<int>(tags, tags + count), Ints({2, 4, 5}));
    vis_RCaseSPCTag(rcase, nodeIndex(9), &count, tags);
    EXPECT_EQ(std::vector<int>(tags, tags + count), Ints({1, 2, 3}));
    vis_RCaseSPCTag(rcase, nodeIndex(5), &count, tags);
    EXPECT_EQ(count, 0);
    // The solution property counts the restraint case.
    void* sprop = nullptr;
    vsy_ListGet(m_fil->sprops, 1, &sprop);
    ASSERT_NE(sprop, nullptr);
    int cases = 0;
    vis_SPropValueInteger(static_cast<vis_SProp*>(sprop), 8, &cases);
    EXPECT_EQ(cases, 1);
    EXPECT_GT(datasetIndex("REST.INDEX.T:1"), 0);
    // Only NODE itself is passed over in the third pass: its options are recorded.
    EXPECT_EQ(unhandled(), Ints({6}));
}

TEST_F(KeywordMesh, DegenerateShellsAndSolids)
{
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 20) + "*ELEMENT_SHELL\n" + IntCard({1, 1, 1, 2, 3, 3}) +
         IntCard({2, 1, 1, 2, 3, 3, 5, 6, 7, 0}) + IntCard({3, 1, 1, 2, 3, 4}) +
         IntCard({4, 1, 1, 2, 3, 4, 5, 6, 7, 8}) + "*ELEMENT_SOLID\n" + IntCard({10, 1, 1, 2, 3, 4, 4, 4, 4, 4}) +
         IntCard({11, 1, 1, 2, 3, 4, 5, 5, 6, 6}) + IntCard({12, 1, 1, 2, 3, 4, 5, 6, 7, 8}) +
         IntCard({13, 1, 1, 2, 3, 4, 5, 5, 5, 5}) +
         // ten-node tetrahedron: its first card holds no node, the second the ten
         IntCard({14, 1}) + IntCard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) +
         // a second card without a ninth node is an eight-node solid
         IntCard({15, 1}) + IntCard({1, 2, 3, 4, 5, 6, 7, 8, 0, 0}) + "*ELEMENT_SOLID_H20\n" + IntCard({16, 1}) +
         IntCard({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + IntCard({11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) +
         "*ELEMENT_TSHELL\n" + IntCard({17, 1, 1, 2, 3, 4, 5, 6, 7, 8}) + "*END\n");
    struct Case
    {
        int id;
        std::vector<int> topology; // shape, maxi
        std::vector<int> nodes;
    } const cases[] = {
        {1, {VIS_SHAPE_TRI, 2}, {1, 2, 3}},
        {2, {VIS_SHAPE_TRI, 3}, {1, 2, 3, 5, 6, 7}},
        {3, {VIS_SHAPE_QUAD, 2}, {1, 2, 3, 4}},
        {4, {VIS_SHAPE_QUAD, 3}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {10, {VIS_SHAPE_TET, 2}, {1, 2, 3, 4}},
        {11, {VIS_SHAPE_WED, 2}, {4, 3, 6, 1, 2, 5}},
        {12, {VIS_SHAPE_HEX, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {13, {VIS_SHAPE_WED, 2}, {4, 3, 5, 1, 2, 5}}, // no pyramid: a wedge of the card's nodes
        {14, {VIS_SHAPE_TET, 3}, {1, 2, 3, 4, 5, 6, 7, 10, 8, 9}},
        {15, {VIS_SHAPE_HEX, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {16, {VIS_SHAPE_HEX, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {17, {VIS_SHAPE_HEX, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    EXPECT_EQ(numElems(), 12);
    for (const Case& c : cases) {
        SCOPED_TRACE("element " + std::to_string(c.id));
        const int index = elemIndex(c.id);
        ASSERT_GT(index, 0);
        EXPECT_EQ(topologyAt(index), c.topology);
        EXPECT_EQ(elementAt(index), c.nodes);
    }
}

// One element of every class, its associations, beam extras and the generated properties of
// masses, inertias and particles (numbered after the largest part key at the join).
TEST_F(KeywordMesh, ElementClassesAndGeneratedProperties)
{
    const std::string inertia = IntCard({70, 4, 9}) + RealCard({1, 2, 3, 4, 5, 6});
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 9) + "*PART\nbeams\n" + IntCard({8, 1, 1}, 10) +
         "*SECTION_BEAM\n" + IntCard({1}, 10) + "\n" + "*ELEMENT_BEAM\n" + IntCard({20, 8, 1, 2, 3, 0, 0, 0, 0}) +
         IntCard({21, 8, 4, 0}) + IntCard({22, 8, 1, 2, 0, 1, 7, 0, 4}) + "*ELEMENT_BEAM_ORIENTATION\n" +
         IntCard({23, 8, 2, 3, 1}) + "    this card is passed over\n" + "*ELEMENT_DISCRETE\n" + IntCard({30, 3, 1, 2}) +
         IntCard({31, 3, 5, 0}) + "*ELEMENT_SEATBELT\n" + IntCard({40, 4, 1, 2}) + "*ELEMENT_PLOTEL\n" +
         IntCard({50, 1, 2}) + "*ELEMENT_MASS\n" + IntCard({60, 1}) .substr(0, 16) + "             2.5\n" +
         IntCard({61, 2}).substr(0, 16) + "             2.5\n" + IntCard({62, 3}).substr(0, 16) +
         "             1.0\n" + "*ELEMENT_INERTIA\n" + inertia + "*ELEMENT_SPH\n" + IntCard({6, 7}).substr(0, 16) +
         "             2.5\n" + "*END\n");
    ASSERT_EQ(numElems(), 13);
    struct Case
    {
        int id;
        int elemclass;
        int type;
        const char* name;
        std::vector<int> topology;
        std::vector<int> nodes;
        int pid, partid;
    } const cases[] = {
        {20, VDM_D3DFIL_BEAM, 4, "BEAM", {VIS_SHAPE_LINE, 2}, {1, 2}, 8, 8},
        {21, VDM_D3DFIL_BEAM, 4, "BEAM", {VIS_SHAPE_POINT, 1}, {4}, 8, 8},
        {23, VDM_D3DFIL_BEAM, 4, "BEAM", {VIS_SHAPE_LINE, 2}, {2, 3}, 8, 8},
        {30, VDM_D3DFIL_DISCRETE, 9, "DISCRETE", {VIS_SHAPE_LINE, 2}, {1, 2}, 3, 3},
        {31, VDM_D3DFIL_DISCRETE, 9, "DISCRETE", {VIS_SHAPE_POINT, 1}, {5}, 3, 3},
        {40, VDM_D3DFIL_SEATBELT, 9, "SEATBELT", {VIS_SHAPE_LINE, 2}, {1, 2}, 4, 4},
        {50, VDM_D3DFIL_PLOTEL, 12, "PLOTEL", {VIS_SHAPE_LINE, 2}, {1, 2}, 0, 0},
        // masses of equal value share one property; particles too
        {60, VDM_D3DFIL_MASS, 13, "MASS", {VIS_SHAPE_POINT, 1}, {1}, 9, 9},
        {61, VDM_D3DFIL_MASS, 13, "MASS", {VIS_SHAPE_POINT, 1}, {2}, 9, 9},
        {62, VDM_D3DFIL_MASS, 13, "MASS", {VIS_SHAPE_POINT, 1}, {3}, 10, 10},
        {70, VDM_D3DFIL_INERTIA, 13, "INERTIA", {VIS_SHAPE_POINT, 1}, {4}, 11, 11},
        {6, VDM_D3DFIL_SPH, 13, "SPH", {VIS_SHAPE_POINT, 1}, {6}, 9, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("element " + std::to_string(c.id));
        const int index = elemIndex(c.id);
        ASSERT_GT(index, 0);
        EXPECT_EQ(topologyAt(index), c.topology);
        EXPECT_EQ(elementAt(index), c.nodes);
        EXPECT_EQ(assocAt(index, kExtType), c.elemclass);
        EXPECT_EQ(assocAt(index, VIS_ASSOC_CLASS), c.type);
        EXPECT_EQ(assocAt(index, kSpec), c.type);
        char name[9] = {};
        const int words[2] = {assocAt(index, kNameA), assocAt(index, kNameB)};
        for (int b = 0; b < 8; ++b)
            name[b] = static_cast<char>((words[b / 4] >> (8 * (b % 4))) & 0xFF);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(assocAt(index, VIS_ASSOC_PROPERTY), c.pid);
        EXPECT_EQ(assocAt(index, VIS_ASSOC_PART), c.partid);
    }
    EXPECT_EQ(assocAt(elemIndex(20), VIS_ASSOC_ORIENTNODE), nodeIndex(3));
    EXPECT_EQ(assocAt(elemIndex(23), VIS_ASSOC_ORIENTNODE), nodeIndex(1));
    EXPECT_EQ(assocAt(elemIndex(22), kPins), 0x1 | 0x38 | 0x600);
    EXPECT_EQ(assocAt(elemIndex(70), kEmtCsys), 9);
    EXPECT_EQ(assocAt(elemIndex(20), VIS_ASSOC_MATERIAL), 1);
    // The generated properties, after the part: mass 2.5, mass 1.0, the inertia.
    std::vector<int> ids = values<int>("PROP.ID.T"), types = values<int>("PROP.TYPE.T");
    ASSERT_EQ(ids.size(), 4u);
    ASSERT_EQ(types.size(), 4u);
    for (std::size_t k = 0; k < ids.size(); ++k)
        EXPECT_EQ(types[k], ids[k] == 8 ? 4 : 13) << ids[k];
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, Ints({8, 9, 10, 11}));
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->parts, 11, &found);
    ASSERT_NE(found, nullptr);
    double six[6] = {};
    vis_EPropValueDouble(static_cast<vis_EProp*>(found), 53, six);
    EXPECT_EQ(std::vector<double>(six, six + 6), std::vector<double>({1, 2, 3, 4, 5, 6}));
    vsy_HashTableLookup(m_fil->parts, 10, &found);
    double mass[3] = {};
    vis_EPropValueDouble(static_cast<vis_EProp*>(found), 51, mass);
    EXPECT_EQ(mass[0], 1.0);
    // The datasets of orientation nodes and end releases.
    EXPECT_GT(datasetIndex("ORIENT.E"), 0);
    EXPECT_GT(datasetIndex("PINFLAGS.E"), 0);
    EXPECT_EQ(values<int>("EID.E").size(), 13u);
}

} // namespace

namespace {

// The index lists of a set table's set under a key (with its name first), {"none"} when the
// table holds no set there.
std::vector<std::string> SetAt(vsy_HashTable* table, int key)
{
    void* found = nullptr;
    vsy_HashTableLookup(table, key, &found);
    if (!found)
        return {"none"};
    auto* set = static_cast<vis_IdTran*>(found);
    char name[81];
    vis_IdTranGetName(set, name);
    std::vector<std::string> out = {name};
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    for (int k = 1; k <= n; ++k) {
        int index = 0;
        vis_IdTranGetId(set, k, &index);
        out.push_back(std::to_string(index));
    }
    return out;
}

// The sets that pass 2 gathers as member tables become index lists after it: node sets of
// user ids (ids that name no node dropped), element sets of indices; a part set lists the
// elements of its parts.
TEST_F(KeywordMesh, SetsBecomeIndexListsAfterTheSecondPass)
{
    read("*KEYWORD\n*NODE\n" + NodeRange(1, 6) + "*ELEMENT_SHELL\n" + IntCard({13, 3, 1, 2, 3, 4}) +
         IntCard({10, 1, 1, 2, 3, 4}) + IntCard({11, 2, 3, 4, 5, 6}) + IntCard({12, 1, 3, 4, 5, 6}) + "*END\n");
    vsy_IntHash* nodes = vdm_D3DFil_NodeSet(m_fil, 5);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(vdm_D3DFil_NodeSet(m_fil, 5), nodes);
    for (int id : {3, 1, 99, 2})
        vsy_IntHashInsert(nodes, id, 1);
    vsy_IntHashInsert(nodes, 2, -1); // taken out again
    // Element sets gather element indices (found within their class while they are read).
    vsy_IntHash* shells = vdm_D3DFil_ElemSet(m_fil, 7, "SHELL");
    for (int id : {12, 10})
        vsy_IntHashInsert(shells, elemIndex(id), 1);
    vsy_IntHash* parts = vdm_D3DFil_ElemSet(m_fil, 8, "part");
    for (int id : {3, 1})
        vsy_IntHashInsert(parts, id, 1);
    vsy_IntHashInsert(m_fil->partsets, 8, 1);
    EXPECT_EQ(m_fil->nodesetcount, 1);
    EXPECT_EQ(m_fil->elemsetcount, 2);

    ASSERT_EQ(vdm_D3DFil_SetsToIndices(m_fil), 0);
    const auto index = [&](int id) { return std::to_string(elemIndex(id)); };
    EXPECT_EQ(SetAt(m_fil->nodesets, 5),
              (std::vector<std::string>{"Sid 5", std::to_string(nodeIndex(1)), std::to_string(nodeIndex(3))}));
    EXPECT_EQ(SetAt(m_fil->elemsets, 7), (std::vector<std::string>{"SHELL 7", index(10), index(12)}));
    std::vector<std::string> expected = {"part 8", index(13), index(10), index(12)};
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(SetAt(m_fil->elemsets, 8), expected);
}

} // namespace

} // namespace keyword_mesh_test
