// The library's operations and the model blocks: header, nodes, elements of every topology
// (rigid lists, slide lines, topology 14), coordinate systems, groups, constraint sets and
// node-to-geometry links, with the failures of open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/femap/tests/FemapTestFiles.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_RCase.h"

namespace femap_model_test {

namespace {

using neutest::Neu;

class FemapModel : public FemapLibFixture
{
};

// First checks which data-function slots the FEMAP library fills in (the first loop's slots report
// 1, the second's 0), then drives each operation into its failure while closed, then while open,
// and ends with a keep-connectivity close and a missing file.
TEST_F(FemapModel, OperationsAndTheirFailures)
{
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 17, 19, 23, 24, 25, 26, 28, 29, 30})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 1) << slot;
    for (int slot : {5, 8, 10, 12, 15, 16, 18, 20, 21, 22, 27, 31, 32, 33})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;
    // Each KitFailure pairs a call with the function expected to report, its error code and its
    // report text; before any open, mode 3, status 2, entity type 2 and integer type 2 are all
    // rejected, and closing or opening a domain other than 0 fails.
    const std::vector<KitFailure> failures = {
        {"vdm_FEMAPLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
        {"vdm_FEMAPLibSetStatus", SYS_ERROR_VALUE, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
        {"vdm_FEMAPLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
         [&] {
             int n = 0;
             vdm_DataFunGetNumEntities(m_df, 2, &n);
         }},
        {"vdm_FEMAPLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
        {"vdm_FEMAPLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
         [&] { vdm_DataFunOpen(m_df, 1, "x.neu", VDM_FEMAPLIB_TYPE); }},
        {"vdm_FEMAPLibOpen", SYS_ERROR_ENUM, "type= 25", [&] { vdm_DataFunOpen(m_df, 0, "x.neu", 25); }},
        {"vdm_FEMAPLibGetInteger", SYS_ERROR_ENUM, "type= 2",
         [&] {
             int v = 0;
             vdm_DataFunGetInteger(m_df, 2, &v);
         }},
    };
    // The library's own error field is handed over so each entry's code can be checked against
    // what the call left there.
    expectFailures(failures, &m_lib->ierr);
    // None of the failed opens leaves the library marked open.
    EXPECT_EQ(m_lib->opentype, 0);
    // Status 1 is accepted while closed and leaves no error; the same call is refused once a file
    // is open.
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);

    // The cube has 8 nodes and 1 element, counted as entity types 1 and 4.
    read(neutest::Cube().text);
    EXPECT_EQ(numEntities(1), 8);
    EXPECT_EQ(numEntities(4), 1);
    int phase = 0;
    // Integer type 1 gives the read phase, which after a whole read is the results phase.
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_FEMAPLIB_PHASE_RESULTS);
    int domains = -1;
    vdm_DataFunNumDomains(m_df, 0, 0, &domains);
    EXPECT_EQ(domains, 0);
    // While open, a second open, status 1 and a negative dataset index each fail with the code and
    // text listed.
    const std::vector<KitFailure> open = {
        {"vdm_FEMAPLibOpen", SYS_ERROR_OPERATION, "Library already open",
         [&] { vdm_DataFunOpen(m_df, 0, "x.neu", VDM_FEMAPLIB_TYPE); }},
        {"vdm_FEMAPLibSetStatus", SYS_ERROR_OPERATION, "status= 1", [&] { vdm_DataFunSetStatus(m_df, 1); }},
        {"vdm_FEMAPLibReadDataset", SYS_ERROR_VALUE, "idst= -1", [&] { vdm_DataFunReadDataset(m_df, -1, nullptr); }},
    };
    expectFailures(open, &m_lib->ierr);
    // numDatasets() is one past the last index, so an index equal to the count fails too, and the
    // report carries that index.
    vdm_DataFunReadDataset(m_df, numDatasets(), nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_FEMAPLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(numDatasets())).c_str());

    // With keep connectivity the caller's connectivity outlives the close.
    vdm_DataFunSetMode(m_df, 2, 1);
    vis_Connect* kept = nullptr;
    vdm_DataFunGetObject(m_df, &kept);
    ASSERT_NE(kept, nullptr);
    close();
    int nodes = 0, elems = 0;
    vis_ConnectInq(kept, &nodes, &elems);
    EXPECT_EQ(nodes, 8);
    EXPECT_EQ(elems, 1);
    // The kept connectivity belongs to the caller, so it is ended here; the mode goes back to 0
    // before the next close.
    vis_ConnectEnd(kept);
    vdm_DataFunSetMode(m_df, 2, 0);

    // A missing file fails with a file error whose report names the whole path; close still runs
    // afterwards.
    EXPECT_EQ(openPath(m_dir + "/missing.neu"), SYS_ERROR_FILE);
    expectReport("vdm_FEMAPLibOpen", SYS_ERROR_FILE, ("filename= " + m_dir + "/missing.neu").c_str());
    close();
}

// A title of "<NULL>" padded with blanks reads as an empty title, and version 11.4 is stored as
// the text "11.40000".
TEST_F(FemapModel, HeaderTitleAndVersion)
{
    Neu neu = neutest::Cube();
    neu.text = "";
    neu.header("<NULL>  ", "11.4");
    // find locates the delimiter that opens the cube's node block 403, so only the header is
    // replaced and the cube's nodes and elements follow.
    neu.text += neutest::Cube().text.substr(neutest::Cube().text.find("   -1\n   403"));
    read(neu.text);
    EXPECT_STREQ(m_lib->title, "");
    EXPECT_STREQ(m_lib->versiontext, "11.40000");
    // Only the entries shown are checked; 8 and 1 agree with the cube's node and element counts.
    const std::vector<int> ints = values<int>("PARAMETER.INT.T");
    ASSERT_GE(ints.size(), 10u);
    EXPECT_EQ(ints[0], 8);
    EXPECT_EQ(ints[1], 1);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 6);
    EXPECT_EQ(ints[9], 37);
    close();

    read(neutest::Cube().text);
    // PARAMETER.HOL.T packs text into ints and is read as bytes: title at byte 0, "FEMAP" at 80,
    // the version text at 96; 28 ints are 112 bytes, so offset 96 lies inside.
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(words.size(), 28u);
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_STREQ(text, "Cube");
    EXPECT_STREQ(text + 80, "FEMAP");
    EXPECT_STREQ(text + 96, "8.200000");
}

TEST_F(FemapModel, NodesWithoutElementsFail)
{
    // A node block with no element block is refused as an operation error.
    Neu neu;
    neu.header("t", "8.2");
    neu.nodes({{1, 0, 0, 0}});
    EXPECT_EQ(open(neu.text), SYS_ERROR_OPERATION);
    expectReport("vdm_FEMAPLibOpen", SYS_ERROR_OPERATION, "No nodes or elements defined");
    close();
}

TEST_F(FemapModel, ElementsOfEveryKind)
{
    Neu neu;
    neu.header("elements", "8.2");
    std::vector<Neu::Node> nodes;
    for (int k = 1; k <= 24; ++k)
        nodes.push_back({100 + k, double(k), 0, 0});
    neu.nodes(nodes);
    std::vector<std::string> e;
    auto add = [&](const std::vector<std::string>& lines) { e.insert(e.end(), lines.begin(), lines.end()); };
    add(Neu::element(1, 3, 17, 4, {101, 102, 103, 104}));                 // plate quad: shell class
    // Topology 14 has no table row, so this element adds no entity.
    add(Neu::element(2, 3, 25, 14, {101, 102, 103, 104, 105}));           // topology 14: nothing
    add(Neu::element(3, 4, 25, 6, {101, 102, 103, 0, 104}));              // tetrahedron
    add(Neu::element(4, 5, 29, 13, {101, 102}, {{110, 111}}));            // rigid: own nodes, then list 1
    add(Neu::element(5, 6, 33, 15, {}, {{112, 113, 114, 115}}));          // slide line: three lines
    add(Neu::element(6, 7, 2, 0, {116, 117}));                            // bar: beam class
    // A hexahedron of 20 nodes: slots 13 .. 16 hold the vertical edges.
    std::vector<int> hex(20);
    for (int k = 0; k < 20; ++k)
        hex[k] = 101 + k;
    add(Neu::element(7, 8, 25, 12, hex));
    neu.block(404, e);
    read(neu.text);
    // Seven file elements give 8 entities: quad, tetrahedron, rigid, three slide-line pieces and
    // the bar make 7, and the hexahedron is the eighth.
    EXPECT_EQ(numEntities(4), 8);
    // 1: the quadrilateral with its associations.
    EXPECT_EQ(elemNodes(1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(elemAssoc(10, 1), 1);
    EXPECT_EQ(elemAssoc(2, 1), 3);
    EXPECT_EQ(elemAssoc(3, 1), 3);
    EXPECT_EQ(elemAssoc(37, 1), 4);
    EXPECT_EQ(elemAssoc(4, 1), -20);
    EXPECT_EQ(elemAssoc(0, 1), 2);
    // Association types 31 and 32 hold the element type's name four characters per int, low byte
    // first, here "PLATE   ".
    EXPECT_EQ(elemAssoc(31, 1), 'P' | 'L' << 8 | 'A' << 16 | 'T' << 24);
    EXPECT_EQ(elemAssoc(32, 1), 'E' | ' ' << 8 | ' ' << 16 | ' ' << 24);
    // A plate element is enough to make the library need sections.
    EXPECT_EQ(m_lib->sectionsneeded, 1);
    // 2: the tetrahedron comes next, its fourth node from slot 5.
    EXPECT_EQ(elemNodes(2), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(elemAssoc(10, 2), 3);
    EXPECT_EQ(elemAssoc(4, 2), 0);
    // 3: the rigid element, its second and third lines' nodes before list 1's.
    EXPECT_EQ(elemNodes(3), (std::vector<int>{1, 2, 10, 11}));
    EXPECT_EQ(elemAssoc(0, 3), 10);
    EXPECT_EQ(elemAssoc(31, 3), 'R' | 'I' << 8 | 'G' << 16 | 'I' << 24);
    // 4 .. 6: the slide line of four nodes, three lines of one id.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(elemNodes(4 + k), (std::vector<int>{12 + k, 13 + k}));
        EXPECT_EQ(elemAssoc(10, 4 + k), 5);
        EXPECT_EQ(elemAssoc(0, 4 + k), 14);
        EXPECT_EQ(elemAssoc(12, 4 + k), 1);
    }
    // Only ordinary elements are in the id translation.
    int index = -1;
    // An id the translation lacks gives index 0, as the rigid element's id 4 does; the bar's id 6
    // maps to entity 7, after the three slide-line pieces.
    vis_IdTranIndex(m_lib->elemids, 4, &index);
    EXPECT_EQ(index, 0);
    vis_IdTranIndex(m_lib->elemids, 6, &index);
    EXPECT_EQ(index, 7);
    // 8: the 20-node hexahedron: every slot's node sits at the slot's position.
    const vdm_FEMAPTopoRow* row = vdm_FEMAPTopoRowOf(12);
    const std::vector<int> h = elemNodes(8);
    ASSERT_EQ(h.size(), 20u);
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(h[static_cast<std::size_t>(row->slot[s] - 1)], s + 1) << "slot " << s + 1;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(connect(), 8, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, VIS_SHAPE_HEX);
    // maxi 3 matches the maxi of topology 12's table row.
    EXPECT_EQ(maxi, 3);
}

TEST_F(FemapModel, ListFlagsFollowTheVersion)
{
    // Both versions are read the same; std::stod passes the version so the generator writes the
    // list lines in that version's layout.
    for (const char* version : {"8.2", "11.2"}) {
        SCOPED_TRACE(version);
        Neu neu;
        neu.header("t", version);
        neu.nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}, {4, 3, 0, 0}});
        std::vector<std::string> e = Neu::element(9, 1, 33, 15, {}, {{1, 2, 3}}, std::stod(version));
        std::vector<std::string> f = Neu::element(10, 1, 25, 0, {3, 4});
        e.insert(e.end(), f.begin(), f.end());
        neu.block(404, e);
        read(neu.text);
        // The three-node slide line makes two lines, and the bar after it is the third entity,
        // with nodes 3 and 4.
        EXPECT_EQ(numEntities(4), 3);
        EXPECT_EQ(elemNodes(3), (std::vector<int>{3, 4}));
        close();
    }
}

TEST_F(FemapModel, BadElementsAndConnections)
{
    Neu neu = neutest::Cube();
    // Element id 0 fails with a file error.
    neu.block(404, Neu::element(0, 1, 25, 8, {11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(open(neu.text), SYS_ERROR_FILE);
    expectReport("vdm_FEMAPLibOpen", SYS_ERROR_FILE, "Element= 0 not valid");
    // The cube's element, read before the bad block, is still counted.
    EXPECT_EQ(numEntities(4), 1) << "what was read before stays";
    close();

    Neu bad = neutest::Cube();
    // Node id 99 is in no node block, so the connection fails and the report names element, index
    // and node.
    bad.block(404, Neu::element(8, 1, 25, 8, {11, 12, 13, 14, 15, 16, 17, 99}));
    EXPECT_EQ(open(bad.text), SYS_ERROR_OPERATION);
    expectReport("vdm_FEMAPLibOpen", SYS_ERROR_OPERATION, "Undefined element connection, element= 8, index= 2, node= 99");
    close();
}

TEST_F(FemapModel, SystemsGroupsConstraintsAndGeometry)
{
    Neu neu;
    neu.header("t", "8.2");
    // Constraints before the nodes still find them; the second record ends the block.
    neu.block(506, {"1,", "SPC", "1,0,0,1,1,0,0,0,1,0,", "3,0,0,0,0,0,0,1,0,0,", "77,0,0,1,1,1,1,1,1,0,",
                    "-1,-1,-1,0,", "-1,", "-1,", "-1,", "-1,", "-1,", "2,", "SPC2", "2,0,0,0,0,1,0,0,0,0,", "-1,"});
    // System 5: cylindrical, origin (1, 0, 0), turned 90 degrees about z.
    neu.block(405, {"5,0,1,", "cyl", "1.,0.,0.,", "0.,0.,90.,"});
    // Node 4 is given in system 5, and the associations checked below carry that system number.
    neu.nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 2.0, 90.0, 3.0, 5, 5}});
    neu.block(404, Neu::element(1, 1, 25, 6, {1, 2, 3, 0, 4}));
    // The group block: id 4, name "both", 22 zero lines, then the rule lines.
    std::vector<std::string> group = {"4,0,0,", "both"};
    for (int k = 0; k < 22; ++k)
        group.push_back("0,");
    // The rules name nodes 2, 4 and 99 and element 1; 99 matches no node and is dropped.
    for (const char* l : {"17,", "1,2,1,1,", "-1,-1,-1,-1,", "-1,", "23,", "7,", "2,", "4,", "99,", "-1,", "8,", "1,",
                          "-1,", "-1,"})
        group.push_back(l);
    neu.block(408, group);
    // A range whose end is 0 covers its start alone, so vertex 9 is set on node 4 only.
    neu.block(514, {"2,5,", "2,3,", "-1,", "0,9,", "4,0,", "-1,"});
    read(neu.text);

    // The last node, in system 5: r 2 at 90 degrees, z 3: the local (0, 2, 3) turned to
    // (-2, 0, 3), then moved by the origin.
    const std::vector<double> x = coords(4);
    EXPECT_NEAR(x[0], -1.0, 1e-9);
    EXPECT_NEAR(x[1], 0.0, 1e-9);
    EXPECT_NEAR(x[2], 3.0, 1e-9);
    EXPECT_EQ(nodeAssoc(4, 4), 5);
    EXPECT_EQ(nodeAssoc(15, 4), 5);
    EXPECT_EQ(nodeAssoc(10, 4), 4);
    EXPECT_GE(datasetIndex("DOF.CID.N"), 0);
    EXPECT_GE(datasetIndex("CSYS.T"), 0);
    // The group's node list and element list under the group id; unknown ids dropped.
    EXPECT_EQ(values<int>("SET.NODE.T:4"), (std::vector<int>{2, 4}));
    EXPECT_EQ(values<int>("SET.ELEM.T:4"), (std::vector<int>{1}));
    EXPECT_EQ(attribute("SET.NODE.T:4", "Name"), "both");
    // Constraint set 1: node 1 in x, y and its sixth freedom, node 3 in its fifth (the
    // entries one a line); node 77 is not in the file.
    void* value = nullptr;
    // Constraint sets are kept in a hash table keyed by set id.
    vsy_HashTableLookup(m_lib->rcases, 1, &value);
    ASSERT_NE(value, nullptr);
    vis_RCase* rcase = static_cast<vis_RCase*>(value);
    // One row per node index 1 .. 3 and one column per freedom; type 1 marks a constrained freedom
    // and 0 a free one.
    const int expected[3][6] = {{1, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}};
    for (int n = 1; n <= 3; ++n)
        for (int d = 1; d <= 6; ++d) {
            int type = -1;
            vis_RCaseSPCdv(rcase, n, d, &type, nullptr, nullptr);
            EXPECT_EQ(type, expected[n - 1][d - 1]) << "node " << n << " dof " << d;
        }
    vsy_HashTableLookup(m_lib->rcases, 2, &value);
    ASSERT_NE(value, nullptr);
    int type = 0;
    // Set 2, read after set 1's closing lines, constrains node 2 in freedom 3.
    vis_RCaseSPCdv(static_cast<vis_RCase*>(value), 2, 3, &type, nullptr, nullptr);
    EXPECT_EQ(type, 1);
    EXPECT_GE(datasetIndex("REST.COMP.N:1"), 0);
    // Geometry: nodes 2 and 3 on face 5, node 4 on vertex 9.
    EXPECT_EQ(nodeAssoc(35, 2), 5);
    EXPECT_EQ(nodeAssoc(35, 3), 5);
    EXPECT_EQ(nodeAssoc(35, 1), 0);
    EXPECT_EQ(nodeAssoc(33, 4), 9);
    // One face id per node in node order, 0 where a node has no face.
    EXPECT_EQ(values<int>("GEOFACE.N"), (std::vector<int>{0, 5, 5, 0}));
}

TEST_F(FemapModel, GeometryRangesOfAnyWidthLastOneWins)
{
    Neu neu = neutest::Cube();
    // Ranges are applied in file order: 10 .. 12 sets face 5 on nodes 11 and 12, the range of
    // ±2000000000 then sets face 6 on all eight, and "12,0," sets face 7 on node 12 alone.
    neu.block(514, {"2,5,", "10,12,", "-1,", "2,6,", "-2000000000,2000000000,", "-1,", "2,7,", "12,0,", "-1,"});
    read(neu.text);
    // Nodes 11 .. 18: 11 and 12 by the range 10 .. 12 then the wide one (6), 12 last by 7.
    const std::vector<int> face = values<int>("GEOFACE.N");
    EXPECT_EQ(face, (std::vector<int>{6, 7, 6, 6, 6, 6, 6, 6}));
}

TEST_F(FemapModel, DoublePrecisionCoordinates)
{
    Neu neu;
    // Version 7 node lines carry D exponents; with VDM_FEMAPLIB_OPT_DOUBLE coordinates are kept in
    // double precision.
    neu.header("t", "7.");
    neu.block(403, {"      1001,         0,         0,         1,        46,    0,    0,    0,    0,    0,    0,"
                    "   8.0000000000000001D-08,   1.2345678901234567D+00,  -5.0000000000000000D+00,         0,",
                    "2,0,0,1,46,0,0,0,0,0,0,1.,0.,0.,0,", "3,0,0,1,46,0,0,0,0,0,0,0.,1.,0.,0,"});
    neu.block(404, Neu::element(1, 1, 17, 2, {1001, 2, 3}));
    read(neu.text, VDM_FEMAPLIB_OPT_DOUBLE);
    const std::vector<double> x = values<double>("X.N");
    // Three nodes with three coordinates each.
    ASSERT_EQ(x.size(), 9u);
    // Exact equality holds only if no digit of the 17-digit fields is lost on the way.
    EXPECT_EQ(x[0], 8.0000000000000001e-08);
    EXPECT_EQ(x[1], 1.2345678901234567);
    EXPECT_EQ(x[2], -5.0);
}

TEST_F(FemapModel, PollStopsAnOpen)
{
    struct Poll
    {
        int calls = 0;
        int stopAt = 0;
        std::string progress;
    } poll;
    // The callback copies the progress text and sets interrupt on its stopAt-th call; with stopAt
    // 0 it never does, since calls is at least 1 after the increment.
    vdm_FEMAPLibSetPoll(
        m_lib,
        [](vdm_FEMAPLib* lib, void* data) {
            Poll* p = static_cast<Poll*>(data);
            p->progress = lib->progress;
            if (++p->calls == p->stopAt)
                lib->interrupt = 1;
        },
        &poll);
    // Once after every block, once after the model: 3 + 1 for the cube.
    read(neutest::Cube().text);
    EXPECT_EQ(poll.calls, 4);
    char text[VDM_FEMAPLIB_PROGRESS] = "";
    // String type 2 gives the progress text of the last block read.
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "blockid= 404");
    close();
    // Stopped after the node block: no report, the flag clear, the library open.
    poll = Poll{};
    poll.stopAt = 2;
    // An interrupt is no failure: the open returns 0, reports nothing and clears the flag.
    EXPECT_EQ(open(neutest::Cube().text), 0);
    EXPECT_EQ(reportText(), "");
    EXPECT_EQ(poll.progress, "blockid= 403");
    EXPECT_EQ(m_lib->interrupt, 0);
    EXPECT_EQ(m_lib->opentype, VDM_FEMAPLIB_TYPE);
    close();
    // The callback's data points at this test's local poll, so it is removed before the test ends.
    vdm_FEMAPLibSetPoll(m_lib, nullptr, nullptr);
}

TEST_F(FemapModel, AppendedFilesGoThroughTheMultiplexer)
{
    // Appending before any open fails.
    vdm_DataFunAppend(m_df, "a.unv", 14);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_FemapLibAppend", SYS_ERROR_OPERATION, "Library not open");

    // Registering the SDRC reader lets format 14 be appended to the open model.
    vdm_SDRCLibPlexRegister();
    read(neutest::Cube().text);
    const int base = numDatasets();
    // A universal file with a scalar at node 12 shares the cube's model.
    unvtest::Text t;
    std::vector<std::string> lines = unvtest::ResultHeader().lines2414();
    lines.push_back(unvtest::I10({12}));
    lines.push_back(unvtest::E13({7.5}));
    t.dataset(2414, lines);
    vdm_DataFunAppend(m_df, write("r.unv", t.text).c_str(), 14);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    ASSERT_GT(numDatasets(), base);
    // plexbase holds the index of the first appended dataset.
    EXPECT_EQ(m_lib->plexbase, base);
    std::vector<float> values(8, -1.0f);
    vdm_DataFunReadDataset(m_df, base, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    // Node 12 is the cube's second node, so its value lands in slot 1.
    EXPECT_EQ(values[1], 7.5f);
    // A format nothing registered is the multiplexer's failure.
    vdm_DataFunAppend(m_df, "other.fil", 9);
    const int code = vdm_DataFunError(m_df);
    EXPECT_NE(code, 0);
    expectReport("vdm_FemapLibAppend", code, "filename= other.fil");
    close();
    // Closing the library frees its multiplexer.
    EXPECT_EQ(m_lib->plex, nullptr);
    // Unregistering SDRC keeps later tests from finding it registered.
    vdm_PlexRegister(VDM_PLEX_SDRC, nullptr);
}

} // namespace

} // namespace femap_model_test
