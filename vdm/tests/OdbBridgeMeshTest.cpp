// The mesh of an output database through the Abaqus result library: parts, global numbering,
// the two-step label lookup, merged assembly nodes, element types, section points, display
// bodies, and the services the later phases use (face codes, datum systems, integration
// points).
#include "vdm/tests/OdbBridgeFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "platform/odbapi/odbApi.h"

namespace odb_bridge_mesh_test {

namespace {

// Two instances of one part: one hexahedron each, with the same labels.
const char* const kTwoInstances = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
database title="Bracket" version="Abaqus/Standard release 6.14-2 extra"
instance "PART-1-1"
nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 5e-21
elements 1 type=C3D8R geometry=16 nodes=8
10 1 2 3 4 5 6 7 8
instance "PART-1-2"
nodes 8
1 2 0 0
2 3 0 0
3 3 1 0
4 2 1 0
5 2 0 1
6 3 0 1
7 3 1 1
8 2 1 2e-20
elements 1 type=C3D8R geometry=16 nodes=8
10 1 2 3 4 5 6 7 8
)FIXTURE";

// The nodes of a unit cube, labelled 1 to 8.
const char* const kUnitCube = R"FIXTURE(nodes 8
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1)FIXTURE";

// The kit order of the node list of an element read in the database's order.
std::vector<int> KitOrder(int shape, int variant, std::vector<int> nodes)
{
    vdm_ConnMap* map = vdm_ConnMapBegin();
    vdm_ConnMapSetFormat(map, VDM_ABALIB_ODB);
    std::vector<int> ordered(nodes.size());
    vdm_ConnMapApply(map, static_cast<int>(nodes.size()), shape, variant, nodes.data(), ordered.data());
    vsy_FreeObject(map);
    return ordered;
}

int Row(const char* name)
{
    return vdm_ABAElemTypeFind(name);
}

std::string GPropText(vis_GProp* gprop, int type)
{
    char text[VIS_GPROP_TEXT] = "";
    vis_GPropValueString(gprop, type, text);
    return text;
}

// The real values of a slot of the global property (there is no reader for them).
std::vector<double> GPropReals(vis_GProp* gprop, int type)
{
    const int slot = gprop->map[type];
    if (slot == 0 || gprop->slots[slot - 1].state != 1)
        return {};
    const double* values = static_cast<const double*>(gprop->slots[slot - 1].values);
    return std::vector<double>(values, values + 3);
}

int VecAt(vsy_IntVec* vec, int index)
{
    int value = -1;
    vsy_IntVecGet(vec, index, &value);
    return value;
}

} // namespace

TEST_F(OdbBridgeTest, TwoInstancesOfOnePartGetConsecutiveRangesWithTheirLabels)
{
    ASSERT_EQ(open(kTwoInstances), 0) << reportTexts();
    expectNoReport();
    int nodes = 0, elements = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &nodes);
    vdm_DataFunGetNumEntities(m_df, 4, &elements);
    EXPECT_EQ(nodes, 16);
    EXPECT_EQ(elements, 2);
    EXPECT_EQ(m_lib->numdof, 6);
    EXPECT_EQ(m_lib->dimension, 3);
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_ABALIB_PHASE_RESULTS);

    // Part records: the instances, then the (empty) root assembly.
    vdm_odbState* st = state();
    ASSERT_EQ(st->numparts, 3);
    const vdm_odbPart* parts = st->parts;
    EXPECT_STREQ(parts[0].name, "PART-1-1");
    EXPECT_STREQ(parts[1].name, "PART-1-2");
    EXPECT_STREQ(parts[2].name, "ASSEMBLY");
    EXPECT_STREQ(st->assembly, "ASSEMBLY");
    EXPECT_EQ(parts[1].index, 1);
    EXPECT_EQ(parts[1].numnodes, 8);
    EXPECT_EQ(parts[1].firstnode, 9);
    EXPECT_EQ(parts[1].lastnode, 16);
    EXPECT_EQ(parts[1].firstelem, 2);
    EXPECT_EQ(parts[1].lastelem, 2);
    EXPECT_EQ(parts[2].firstnode, 17);
    EXPECT_EQ(parts[2].lastnode, 16);
    EXPECT_EQ(parts[2].numelems, 0);

    // Labels repeat; NID.N and EID.E carry them.
    for (int g = 1; g <= 16; ++g)
        EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, g), (g - 1) % 8 + 1) << g;
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 1), 10);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 2), 10);
    EXPECT_EQ(VecAt(st->nodepart, 12), 2);
    EXPECT_EQ(VecAt(st->nodelocal, 12), 4);
    EXPECT_EQ(VecAt(st->elempart, 2), 2);
    EXPECT_EQ(VecAt(st->elemlocal, 2), 1);

    // The two-step lookup, by part number and by name.
    EXPECT_EQ(vdm_odb_NodeIndex(st, 2, 3), 11);
    EXPECT_EQ(vdm_odb_NodeIndex(st, 1, 3), 3);
    EXPECT_EQ(vdm_odb_NodeIndex(st, 2, 9), 0);
    EXPECT_EQ(vdm_odb_ElemIndex(st, 2, 10), 2);
    EXPECT_EQ(vdm_odb_PartNumber(st, "PART-1-2"), 2);
    EXPECT_EQ(vdm_odb_PartNumber(st, ""), 3);
    EXPECT_EQ(vdm_odb_PartNumber(st, "NO-SUCH-PART"), 3);
    EXPECT_EQ(vdm_odb_PartByName(st, "NO-SUCH-PART"), nullptr);
    EXPECT_EQ(vdm_odb_PartByName(st, ""), &parts[2]);

    // The second hexahedron on the second range, in the kit's order.
    EXPECT_EQ(topology(2), (std::vector<int>{7, 0, 0, 0}));
    EXPECT_EQ(elemNodes(2), KitOrder(7, 0, {9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(elemNodes(1), KitOrder(7, 0, {1, 2, 3, 4, 5, 6, 7, 8}));

    // Coordinates within 1e-20 of zero are zero.
    EXPECT_EQ(coords(8), (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(coords(16)[2], static_cast<double>(2e-20f));
    EXPECT_EQ(coords(10)[0], 3.0);

    // Element associations from the type row of "C3D8".
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTTYPE, 2), Row("C3D8"));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 2), 1);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_FEASPEC, 2), 0);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 2), 0);
    EXPECT_EQ(elemAssoc(VDM_ODB_ASSOC_LAYOUT, 2), 0);
    int nameA = 0, nameB = 0;
    std::memcpy(&nameA, "C3D8", 4);
    std::memcpy(&nameB, "R   ", 4);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTNAMEA, 1), nameA);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTNAMEB, 1), nameB);
    int any = 1;
    vis_ConnectAnyElemAssoc(connect(), VDM_ABA_ASSOC_FEATWOD, &any);
    EXPECT_EQ(any, 0);
    vis_ConnectAnyNodeAssoc(connect(), VIS_ASSOC_PART, &any);
    EXPECT_EQ(any, 0);
    int flag = 0;
    vis_GroupGetEntFlag(st->sectgroup, 2, 1, &flag);
    EXPECT_EQ(flag, 1);

    // Global properties and their datasets.
    int source = 0;
    vis_GPropValueInteger(m_lib->gprop, 2, &source);
    EXPECT_EQ(source, 8);
    EXPECT_EQ(GPropText(m_lib->gprop, 3), "Bracket");
    EXPECT_EQ(GPropText(m_lib->gprop, 5), "Simulia");
    EXPECT_EQ(GPropText(m_lib->gprop, 6), "6.14-2");
    EXPECT_STREQ(m_lib->title, "Bracket");
    EXPECT_STREQ(st->version, "6.14-2");
    int stateFlag = -1;
    vis_GPropValueFlag(m_lib->gprop, 10, &stateFlag);
    EXPECT_EQ(stateFlag, 0);
    const std::vector<std::string> names = datasetNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "GLOB.INT.T"), names.end());
    int count = 0;
    vdm_DataFunGetNumDatasets(m_df, &count);
    EXPECT_EQ(static_cast<std::size_t>(count), names.size());
    close();
}

TEST_F(OdbBridgeTest, WithTheInstancePartsOptionPartsAreNamedAndNumbered)
{
    ASSERT_EQ(open(kTwoInstances, VDM_ODB_OPT_INSTANCEPARTS), 0) << reportTexts();
    char name[81] = "";
    vis_ConnectPartName(connect(), 2, name);
    EXPECT_STREQ(name, "PART-1-2");
    vis_ConnectPartName(connect(), 3, name);
    EXPECT_STREQ(name, "ASSEMBLY");
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_PART, 9), 2);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_PART, 8), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 2);
    close();
}

TEST_F(OdbBridgeTest, VersionTextsOfFewerThanThreeWordsAreUnknown)
{
    const std::string head = "QUENDOR-ODB-FIXTURE 1\n";
    const std::string model = "instance \"P\"\nnodes 1\n1 0 0 0\nelements 1 type=MASS geometry=1 nodes=1\n1 1\n";
    struct Case
    {
        const char* version;
        const char* word;
    };
    const Case cases[] = {{"Abaqus 2023", "Unknown"},
                          {"", "Unknown"},
                          {"  a  b  c  ", "c"},
                          {"a b 12345678901234567890", "1234567890123456"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_EQ(open(head + "database version=\"" + c.version + "\"\n" + model), 0) << reportTexts();
        EXPECT_STREQ(state()->version, c.word);
        EXPECT_EQ(GPropText(m_lib->gprop, 6), c.word);
        close();
    }
}

// The root assembly's nodes merge into the instance nodes they stand for; its elements name the
// instance of each node.
TEST_F(OdbBridgeTest, AssemblyNodesMergeAndAssemblyElementsReachEveryPart)
{
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "A"
nodes 3
1 0 0 0
2 1 0 0
17 2 0 0
elements 1 type=T3D2 geometry=3 nodes=2
1 1 2
assembly "Root"
nodes 3
100 5 5 5
101 1 0 0 instance="A" node=2
102 9 9 9
elements 4 type=CONN3D2 geometry=3 nodes=2
50 "A" 1 100
51 0 "A" 17
52 "A" 2 101
53 "Q" 102 "A" 17
)FIXTURE";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    expectNoReport();
    vdm_odbState* st = state();
    ASSERT_EQ(st->numparts, 2);
    EXPECT_STREQ(st->parts[1].name, "Root");
    EXPECT_STREQ(st->assembly, "Root");
    // Six node records, one of them merged.
    int nodes = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &nodes);
    EXPECT_EQ(nodes, 5);
    int declared = 0, elements = 0;
    vis_ConnectInq(connect(), &declared, &elements);
    EXPECT_EQ(declared, 5);
    EXPECT_EQ(elements, 5);
    EXPECT_EQ(st->parts[1].numnodes, 3);
    EXPECT_EQ(st->parts[1].firstnode, 4);
    EXPECT_EQ(st->parts[1].lastnode, 5);
    EXPECT_EQ(vdm_odb_NodeIndex(st, 2, 100), 4);
    EXPECT_EQ(vdm_odb_NodeIndex(st, 2, 101), 2);
    EXPECT_EQ(vdm_odb_NodeIndex(st, 2, 102), 5);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, 2), 2);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, 5), 102);
    EXPECT_EQ(VecAt(st->nodepart, 5), 2);
    EXPECT_EQ(VecAt(st->nodelocal, 5), 3);
    EXPECT_EQ(coords(5), (std::vector<double>{9.0, 9.0, 9.0}));

    EXPECT_EQ(elemNodes(2), (std::vector<int>{1, 4}));
    // A connector with a missing end is a point on the end it has.
    EXPECT_EQ(topology(3), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(elemNodes(3), (std::vector<int>{3}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 3), 9);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTTYPE, 3), Row("CONN3D"));
    EXPECT_EQ(elemNodes(4), (std::vector<int>{2, 2}));
    // An instance name that no part has means the root assembly.
    EXPECT_EQ(elemNodes(5), (std::vector<int>{5, 3}));
    EXPECT_EQ(vdm_odb_ElemIndex(st, 2, 53), 5);
    close();
}

TEST_F(OdbBridgeTest, AnElementNodeThatItsPartLacksStopsTheOpen)
{
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "A"
nodes 2
1 0 0 0
2 1 0 0
elements 1 type=T3D2 geometry=3 nodes=2
1 1 2
assembly
elements 1 type=T3D2 geometry=3 nodes=2
7 "A" 1 "A" 3
)FIXTURE";
    EXPECT_EQ(open(fixture), SYS_ERROR_OPERATION);
    expectReport("vdm_odbOpen", SYS_ERROR_OPERATION, "Process Connect");
    // The database stays open with what was built.
    EXPECT_NE(m_lib->odb, nullptr);
    EXPECT_EQ(m_lib->opentype, VDM_ABALIB_ODB);
    close();
}

// The type text takes the first row whose prefix it begins with; node counts that do not fit
// make point elements.
TEST_F(OdbBridgeTest, ElementTypesFollowTheTableInPrefixOrder)
{
    std::string fixture = "QUENDOR-ODB-FIXTURE 1\ninstance \"P\" space=TWO_D_PLANAR\nnodes 27\n";
    for (int n = 1; n <= 27; ++n)
        fixture += std::to_string(n) + " " + std::to_string(n) + " 0 0\n";
    const auto nodeList = [](int count, int repeatFrom = 0) {
        std::string list;
        for (int n = 1; n <= count; ++n)
            list += " " + std::to_string(repeatFrom && n >= repeatFrom ? repeatFrom : n);
        return list;
    };
    struct Case
    {
        const char* type;
        int nodes;
        std::string list;
        const char* row; // the row's name; "UNKNOWN" for the unknown row
        std::vector<int> topology;
    };
    const std::vector<Case> cases = {
        {"C3D15V", 18, nodeList(18), "C3D15V", {6, 3, 3, 3}},
        {"C3D15", 15, nodeList(15), "C3D15", {6, 3, 0, 0}},
        {"C3D8R", 8, nodeList(8), "C3D8", {7, 0, 0, 0}},
        {"S4R", 4, nodeList(4), "S4", {3, 0, 0, 0}},
        {"CONN3D2", 2, nodeList(2), "CONN3D", {1, 0, 0, 0}},
        {"CPS4R", 4, nodeList(4), "CPS4", {3, 0, 0, 0}},
        {"XYZ", 3, nodeList(3), "UNKNOWN", {0, 3, 0, 0}},
        {"MASS", 1, nodeList(1), "MASS", {0, 1, 0, 0}},
        // A node count the row does not have, and the same text after it.
        {"C3D8", 4, nodeList(4), "UNKNOWN", {0, 4, 0, 0}},
        {"C3D8", 8, nodeList(8), "UNKNOWN", {0, 8, 0, 0}},
        {"C3D8R", 8, nodeList(8), "C3D8", {7, 0, 0, 0}},
        // A 27-node hexahedron whose seven optional nodes repeat is a 20-node one.
        {"C3D27", 27, nodeList(27, 21), "C3D27", {7, 3, 0, 0}},
        {"C3D27R", 27, nodeList(27), "C3D27", {7, 3, 3, 3}},
        // Longer texts are known by their first eight characters.
        {"C3D8RHXYZ", 8, nodeList(8), "C3D8", {7, 0, 0, 0}},
    };
    int label = 0;
    for (const Case& c : cases)
        fixture += "elements 1 type=" + std::string(c.type) + " geometry=0 nodes=" + std::to_string(c.nodes) + "\n" +
                   std::to_string(++label) + c.list + "\n";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    expectNoReport();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int g = static_cast<int>(i) + 1;
        SCOPED_TRACE(std::string(c.type) + " element " + std::to_string(g));
        const int row = std::string(c.row) == "UNKNOWN" ? VDM_ABAELEMTYPE_UNKNOWN : Row(c.row);
        ASSERT_GE(row, 0);
        EXPECT_STREQ(vdm_ABAElemTypeGetRow(row)->name, c.row);
        EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTTYPE, g), row);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, g), vdm_ABAElemTypeGetRow(row)->featype);
        EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, g), vdm_ABAElemTypeGetRow(row)->csysid);
        EXPECT_EQ(topology(g), c.topology);
    }
    // The collapsed hexahedron keeps its first twenty nodes, in the 20-node order.
    std::vector<int> first20;
    for (int n = 1; n <= 20; ++n)
        first20.push_back(n);
    EXPECT_EQ(elemNodes(12), KitOrder(7, 1, first20));
    EXPECT_EQ(elemNodes(7), (std::vector<int>{1, 2, 3}));
    // A plane-stress row sets its two-dimensional form and the library's.
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_FEATWOD, 6), 2);
    EXPECT_EQ(m_lib->twodform, 2);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_FEASPEC, 5), 0);
    int nameA = 0, nameB = 0;
    std::memcpy(&nameA, "C3D8", 4);
    std::memcpy(&nameB, "RHXY", 4);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTNAMEA, 14), nameA);
    EXPECT_EQ(elemAssoc(VDM_ABA_ASSOC_EXTNAMEB, 14), nameB);
    close();
}

namespace {

// Section categories of the layout cases; the elements take them in an order that makes a
// category come back after another one, and a second instance start with the first again.
const char* const kCategories = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
section-category "three"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "(fraction = 0.0)"
section-point 3 "SPOS, (fraction = 1.0)"
section-category "layered"
section-point 1 "Layer = 1, SNEG, (fraction = -1.0)"
section-point 2 "Layer = 1, SPOS, (fraction = 1.0)"
section-point 3 "Layer = 2, middle"
section-point 4 "Layer = 12, SPOS, (fraction = 1.0)"
section-category "plain"
section-point 1 "point one"
section-point 2 "SNEG later"
section-category "four"
section-point 1 "SNEG"
section-point 2 "Mid"
section-point 3 "other"
section-point 4 "SPOS"
section-category "five"
section-point 1 "SNEG"
section-point 2 "a"
section-point 3 "b"
section-point 4 "c"
section-point 5 "SPOS"
section-category "none"
instance "P"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=S4R geometry=11 nodes=4 category="three"
1 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="layered"
2 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="plain"
3 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="four"
4 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="five"
5 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="none"
6 1 2 3 4
elements 1 type=S4R geometry=11 nodes=4 category="three"
7 1 2 3 4
instance "Q"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 2 type=S4R geometry=11 nodes=4 category="three"
1 1 2 3 4
2 1 2 3 4
)FIXTURE";

} // namespace

TEST_F(OdbBridgeTest, SectionCategoriesBecomeSectionPointLayouts)
{
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "numbered by position" : "numbered by layer");
        ASSERT_EQ(open(kCategories, numbered ? VDM_ODB_OPT_SECTIONPOINTS : 0), 0) << reportTexts();
        const auto n = [&](int number) { return numbered ? number : 1; };
        // Element -> layout id: a new id whenever the category changes, and for the first
        // element of the second part.
        const std::vector<int> ids = {1, 2, 3, 4, 5, 0, 6, 7, 7};
        for (int g = 1; g <= 9; ++g)
            EXPECT_EQ(elemAssoc(VDM_ODB_ASSOC_LAYOUT, g), ids[static_cast<std::size_t>(g - 1)]) << g;
        vdm_odbState* st = state();
        EXPECT_EQ(st->numlayouts, 7);
        EXPECT_EQ(layout(1), (std::vector<int>{3, LayPos(7, 1), LayPos(1, n(2)), LayPos(8, n(3))}));
        EXPECT_EQ(layout(2), (std::vector<int>{4, LayPos(7, numbered ? 1 : 1), LayPos(8, numbered ? 2 : 1),
                                               LayPos(4, numbered ? 3 : 2), LayPos(8, numbered ? 4 : 12)}));
        EXPECT_EQ(layout(3), (std::vector<int>{2, LayPos(4, n(1)), LayPos(4, n(2))}));
        EXPECT_EQ(layout(4), (std::vector<int>{4, LayPos(7, n(1)), LayPos(1, n(2)), LayPos(4, n(3)), LayPos(8, n(4))}));
        EXPECT_EQ(layout(5), (std::vector<int>{5, LayPos(7, 1), LayPos(9, n(2)), LayPos(1, n(3)), LayPos(10, n(4)),
                                               LayPos(8, n(5))}));
        EXPECT_EQ(layout(6), layout(1));
        EXPECT_TRUE(layout(0).empty());
        int id = 0;
        vsy_IntDictLookup(st->categories, "three", &id);
        EXPECT_EQ(id, 7);
        vsy_IntDictLookup(st->categories, "none", &id);
        EXPECT_EQ(id, 0);
        // Per element, the sub-entity of its number of section points (1 without any).
        const std::vector<int> counts = {3, 4, 2, 4, 5, 1, 3, 3, 3};
        for (int g = 1; g <= 9; ++g) {
            int flag = 0, num = 0, maxno = 0;
            vis_GroupGetEntFlag(st->sectgroup, g, counts[static_cast<std::size_t>(g - 1)], &flag);
            vis_GroupNumEntFlag(st->sectgroup, g, &num, &maxno);
            EXPECT_EQ(flag, 1) << g;
            EXPECT_EQ(num, 1) << g;
        }
        close();
    }
}

TEST_F(OdbBridgeTest, DisplayBodiesResolveTheirReferenceNodes)
{
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "BODY"
nodes 2
1 0 0 0
2 1 0 0
elements 1 type=R3D2 geometry=3 nodes=2
1 1 2
instance "REF"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 9
display-body "DB1" instance="BODY" node1=9 node1-instance="REF" node2=77 node2-instance="REF" node3=2
display-body "DB2" instance="NOPE" node1=9 node1-instance="REF"
display-body "DB3" instance="REF" node1=9 node1-instance="REF" value=no
display-body "DB4" instance="REF" node1=55 node1-instance="REF" node2=1 node2-instance="BODY"
)FIXTURE";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    vdm_odbState* st = state();
    const vdm_odbPart& body = st->parts[0];
    EXPECT_EQ(body.refnodes[0], 3);
    // A label its part lacks is no reference node; without an instance name the root assembly
    // is asked, which has no node 2.
    EXPECT_EQ(body.refnodes[1], -1);
    EXPECT_EQ(body.refnodes[2], -1);
    EXPECT_EQ(body.displaybody, 1);
    EXPECT_EQ(st->displaybody, 1);
    // The display body without a definition is passed over; the one whose first reference
    // node is missing marks nothing.
    const vdm_odbPart& ref = st->parts[1];
    EXPECT_EQ(ref.refnodes[0], -1);
    EXPECT_EQ(ref.refnodes[1], 1);
    EXPECT_EQ(ref.displaybody, 0);
    EXPECT_EQ(st->parts[2].displaybody, 0);
    close();
}

TEST_F(OdbBridgeTest, CyclicSymmetryBecomesGlobalProperties)
{
    const std::string model = "instance \"P\"\nnodes 1\n1 0 0 0\nelements 1 type=MASS geometry=1 nodes=1\n1 1\n";
    ASSERT_EQ(open("QUENDOR-ODB-FIXTURE 1\nsector-definition sectors=12 1 2 3  1 2 5\n" + model,
                   VDM_ABALIB_OPT_ODBWORKING),
              0);
    int sectors = 0;
    vis_GPropValueInteger(m_lib->gprop, 10, &sectors);
    EXPECT_EQ(sectors, 12);
    EXPECT_EQ(GPropReals(m_lib->gprop, 11), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(GPropReals(m_lib->gprop, 12), (std::vector<double>{0.0, 0.0, 1.0}));
    EXPECT_EQ(m_lib->odbworking, 0);
    close();

    // Axis points that coincide give no axis; a database without cyclic symmetry none of them.
    ASSERT_EQ(open("QUENDOR-ODB-FIXTURE 1\nsector-definition sectors=4 1 1 1  1 1 1\n" + model,
                   VDM_ABALIB_OPT_ODBWORKING),
              0);
    vis_GPropValueInteger(m_lib->gprop, 10, &sectors);
    EXPECT_EQ(sectors, 4);
    EXPECT_EQ(GPropReals(m_lib->gprop, 11), (std::vector<double>{1.0, 1.0, 1.0}));
    int flag = -1;
    vis_GPropValueFlag(m_lib->gprop, 12, &flag);
    EXPECT_EQ(flag, 0);
    close();
    ASSERT_EQ(open("QUENDOR-ODB-FIXTURE 1\n" + model, VDM_ABALIB_OPT_ODBWORKING), 0) << reportTexts();
    vis_GPropValueFlag(m_lib->gprop, 10, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(m_lib->odbworking, 1);
    close();
}

TEST_F(OdbBridgeTest, FaceCodesNameFacesAndEdgesOfTheElementsShape)
{
    const std::string fixture = "QUENDOR-ODB-FIXTURE 1\ninstance \"P\"\n" + std::string(kUnitCube) + R"FIXTURE(
elements 1 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
elements 1 type=C3D4 geometry=14 nodes=4
2 1 2 3 5
elements 1 type=S4 geometry=11 nodes=4
3 1 2 3 4
elements 1 type=S3 geometry=10 nodes=3
4 1 2 3
elements 1 type=B31 geometry=3 nodes=2
5 1 2
)FIXTURE";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    struct Case
    {
        int code;
        int element;
        int number;
        int kind;
        int kitFace; // through the face map for faces
    };
    const Case cases[] = {
        {12, 1, 2, 3, 2}, {14, 1, 4, 3, 6}, {16, 1, 6, 3, 5}, {14, 2, 4, 3, 3}, {13, 2, 3, 3, 4},
        {11, 5, 1, 2, 0}, {101, 1, 1, 2, 0}, {104, 3, 4, 2, 0}, {1001, 3, 1, 3, 1}, {1003, 4, 1, 3, 1},
        {1002, 1, 1, 2, 0}, {1002, 5, 1, 2, 0}, {17, 1, 0, -5, 0}, {0, 1, 0, -5, 0}, {105, 1, 0, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " element " + std::to_string(c.element));
        int number = -1, kind = -5;
        vdm_odb_FaceCode(m_lib, c.code, c.element, &number, &kind);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(kind, c.kind);
        if (kind == 3) {
            EXPECT_EQ(vdm_odb_FaceMap(topology(c.element)[0], number), c.kitFace);
        }
    }
    // Planar models name edges by the same codes.
    m_lib->twodform = 1;
    int number = 0, kind = 0;
    vdm_odb_FaceCode(m_lib, 11, 3, &number, &kind);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(vdm_odb_FaceMap(6, 4), 5);
    EXPECT_EQ(vdm_odb_FaceMap(5, 1), 0);
    EXPECT_EQ(vdm_odb_FaceMap(7, 7), 0);
    close();
}

TEST_F(OdbBridgeTest, DatumSystemsBecomeCoordinateSystems)
{
    const char* const fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "P"
nodes 1
1 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 1
datum-csys "CS1" type=CYLINDRICAL 1 2 3  0 1 0  -1 0 0  0 0 1
)FIXTURE";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    vdm_odbState* st = state();
    const odb_DatumCsysRepository& datums = static_cast<odb_Odb*>(m_lib->odb)->rootAssembly().datumCsyses();
    const auto system = [&](int id) {
        void* cs = nullptr;
        vsy_HashTableLookup(st->systems, id, &cs);
        return static_cast<vis_CoordSys*>(cs);
    };
    const auto frame = [&](int id) {
        std::vector<float> values(12);
        vis_CoordSysGetOriginVectors(system(id), values.data(), values.data() + 3);
        return values;
    };

    vdm_odb_AddCoordSys(m_lib, datums["CS1"], 2, 0.0f);
    EXPECT_EQ(st->numsystems, 1);
    ASSERT_NE(system(1), nullptr);
    EXPECT_EQ(system(1)->type, 2);
    int id = 0;
    vis_CoordSysGetId(system(1), &id);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(frame(1), (std::vector<float>{1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1}));

    // A quarter turn about its own z axis: z stays, x becomes the old y's opposite.
    vdm_odb_AddCoordSys(m_lib, datums["CS1"], 2, 90.0f);
    const std::vector<float> turned = frame(2);
    const float expected[12] = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(turned[static_cast<std::size_t>(k)], expected[k], 1e-6f) << k;
    // A type outside the API's three (which would keep the kit's default) cannot come from a
    // fixture: the fixture refuses it.
    close();
}

TEST_F(OdbBridgeTest, IntegrationPointCountsComeFromEveryFramesIvol)
{
    const std::string model = "QUENDOR-ODB-FIXTURE 1\ninstance \"P\"\n" + std::string(kUnitCube) + R"FIXTURE(
elements 2 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
2 1 2 3 4 5 6 7 8
step "S"
frame
field "IVOL" type=SCALAR
location position=INTEGRATION_POINT
block position=INTEGRATION_POINT instance="P" values=6 width=1 elements=2
element-labels 1 1 1 2 2 2
integration-points 1 2 8 1 2 3
data 1 1 1 1 1 1
block position=INTEGRATION_POINT instance="P" values=1 width=1 elements=1
element-labels 2
data 1
frame
field "IVOL" type=SCALAR
location position=INTEGRATION_POINT
block position=INTEGRATION_POINT instance="P" values=2 width=1 elements=1
element-labels 2 2
integration-points 4 2
data 1 1
)FIXTURE";
    ASSERT_EQ(open(model), 0) << reportTexts();
    odb_Odb& odb = *static_cast<odb_Odb*>(m_lib->odb);
    EXPECT_EQ(vdm_odb_CountIntPoints(m_lib, odb), 1);
    int n = 0;
    vis_ConnectNumEIP(connect(), 1, &n);
    EXPECT_EQ(n, 8);
    vis_ConnectNumEIP(connect(), 2, &n);
    EXPECT_EQ(n, 4);
    close();

    // Without integration-point numbers nothing is counted; a frame without "IVOL" is the
    // API's to refuse.
    std::string bare = model;
    bare.replace(bare.find("integration-points 1 2 8 1 2 3"), 30, "");
    bare.replace(bare.find("integration-points 4 2"), 22, "");
    ASSERT_EQ(open(bare), 0) << reportTexts();
    EXPECT_EQ(vdm_odb_CountIntPoints(m_lib, *static_cast<odb_Odb*>(m_lib->odb)), 0);
    close();
    ASSERT_EQ(open(model + "frame\n"), 0) << reportTexts();
    EXPECT_THROW(vdm_odb_CountIntPoints(m_lib, *static_cast<odb_Odb*>(m_lib->odb)), nex_Exception);
    close();
}

} // namespace odb_bridge_mesh_test
