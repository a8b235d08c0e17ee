// The H3D library over fixtures of the reader library's stand-in: its interface operations
// and their refusals, the failures of an open (each leaving the library closed), the creator
// text, the model (configurations and their node orders, systems, pools, entity sets,
// positional models) and the datasets it fills itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/h3d/vdm_H3DLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/formats/h3d/tests/H3DFixture.h"

namespace h3_d_library_test {

namespace {

// Adds helpers that read the model the library installs in the interface object. Each helper calls
// connect() again, so after a close or a failed open it sees the current object and not a kept
// pointer.
class H3DLibrary : public H3DLibTest
{
protected:
    // Fetches the connect object on every call. c starts null, so the null that
    // FailedOpensLeaveTheLibraryClosed expects is whatever the call leaves in it.
    vis_Connect* connect()
    {
        vis_Connect* c = nullptr;
        vdm_DataFunGetObject(m_df, &c);
        return c;
    }
    // Maps an element's user id to the kit's element index. If the call does not set index, the
    // result stays 0.
    int elementIndex(int id)
    {
        int index = 0;
        vis_ConnectElemIndex(connect(), id, &index);
        return index;
    }
    // Maps a node's user id to the kit's node index in the same way as elementIndex.
    int nodeIndex(int id)
    {
        int index = 0;
        vis_ConnectNodeIndex(connect(), id, &index);
        return index;
    }
    // The user ids of an element's nodes in the kit's order.
    std::vector<int> elementNodes(int id)
    {
        int n = 0;
        // 64 slots bound what vis_ConnectElemNode may write; the largest element in these
        // fixtures, a HEX20, needs 20.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(connect(), elementIndex(id), &n, nodes.data());
        // Keeps only the n indices the call wrote.
        nodes.resize(static_cast<std::size_t>(n));
        // Each kit node index is turned into its user id in place, with input and output being the
        // same int. For element 9 this gives ids 101 to 120.
        for (int& node : nodes)
            vis_ConnectNodeAssoc(connect(), VIS_ASSOC_USERID, 1, &node, &node);
        return nodes;
    }
    // Takes an element user id, unlike nodeAssoc, and seeds -1 so that an association the call
    // leaves unset shows as -1.
    int elemAssoc(int id, int type)
    {
        int value = -1;
        const int index = elementIndex(id);
        vis_ConnectElemAssoc(connect(), type, 1, &index, &value);
        return value;
    }
    // Takes a kit node index, not a user id: the tests pass 21 to 23, the indices that follow the
    // 20 nodes of pool 1.
    int nodeAssoc(int index, int type)
    {
        int value = -1;
        vis_ConnectNodeAssoc(connect(), type, 1, &index, &value);
        return value;
    }
    // The three coordinates of one node index, as the kit stores them after any system conversion.
    std::vector<double> coords(int index)
    {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(connect(), 1, &index, x.data());
        return x;
    }

};

// The first line of every fixture; each byte string below starts with it.
const std::string kHead = "QUENDOR-H3D-FIXTURE 1\n";

// Four nodes and a quadrilateral: the least a file needs to be read.
const std::string kQuad = kHead + "file-info creator=\"OptiStruct 14.0 b1\"\nmodel \"Plate\" id=1\n"
                                  "component \"Skin\" id=3\nposition-pool \"Grid\" id=1\n"
                                  "positions pool=1 count=4 ids=yes\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                                  "element-pool \"Shells\" id=2\n"
                                  "elements pool=2 positions=1 config=104 component=3 nodes=4 count=1 ids=yes\n"
                                  "7 1 2 3 4\n";

// Seeds -99 so that a refused call, such as type 2 in the first test, returns a value no real
// answer gives.
int Integer(vdm_DataFun* df, int type)
{
    int value = -99;
    vdm_DataFunGetInteger(df, type, &value);
    return value;
}

// String type 2 is the only type the library accepts here; type 1 is refused in the first test.
std::string Text(vdm_DataFun* df)
{
    char text[VDM_H3DLIB_TEXT] = "?";
    vdm_DataFunGetString(df, 2, text);
    return text;
}

TEST_F(H3DLibrary, OperationsRefuseWhatTheyCannotDo)
{
    // Every open in this test uses this written copy of kQuad.
    const std::string path = write("model.h3d", kQuad);
    // Each entry names the function, code and detail of the report that its call should raise
    // against m_lib while no file is open. Type 43 is refused, while 44 passes the type check and
    // only meets "Library already open" later.
    expectFailures(
        {
            {"vdm_H3DLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
            {"vdm_H3DLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
             [&] { vdm_DataFunOpen(m_df, 1, path.c_str(), 44); }},
            {"vdm_H3DLibOpen", SYS_ERROR_ENUM, "type= 43", [&] { vdm_DataFunOpen(m_df, 0, path.c_str(), 43); }},
            {"vdm_H3DLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
            {"vdm_H3DLibSetStatus", SYS_ERROR_VALUE, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
            {"vdm_H3DLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { Integer(m_df, 2); }},
            {"vdm_H3DLibGetString", SYS_ERROR_ENUM, "type= 1",
             [&] {
                 char text[VDM_H3DLIB_TEXT];
                 vdm_DataFunGetString(m_df, 1, text);
             }},
            {"vdm_H3DLibLibDataset", SYS_ERROR_ENUM, "oper= 4", [&] { vdm_DataFunLibDataset(m_df, 4, 0); }},
            {"vdm_H3DLibReadDataset", SYS_ERROR_VALUE, "idst= -1",
             [&] { vdm_DataFunReadDataset(m_df, -1, nullptr); }},
        },
        m_lib);
    // Integer type 1 is 0 while closed and VDM_H3DLIB_PHASE_RESULTS once a file is read.
    EXPECT_EQ(Integer(m_df, 1), 0);

    read(kQuad);
    const int count = numDatasets();
    ASSERT_GT(count, 0);
    int n = 0;
    // Entity type 1 counts kQuad's four positions and type 4 its one quadrilateral.
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 4);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Integer(m_df, 1), VDM_H3DLIB_PHASE_RESULTS);
    EXPECT_EQ(Text(m_df), "Hyper3DReadSubcases"); // the last step of the directory
    // Dataset indices run from 0 to count - 1, so count is the first index refused.
    const std::string idst = "idst= " + std::to_string(count);
    // These refusals need an open library.
    expectFailures(
        {
            {"vdm_H3DLibOpen", SYS_ERROR_OPERATION, "Library already open",
             [&] { vdm_DataFunOpen(m_df, 0, path.c_str(), 44); }},
            {"vdm_H3DLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
             [&] { vdm_DataFunGetNumEntities(m_df, 2, &n); }},
            {"vdm_H3DLibReadDataset", SYS_ERROR_VALUE, idst.c_str(),
             [&] { vdm_DataFunReadDataset(m_df, count, nullptr); }},
            {"vdm_H3DLibReadDatasetCols", SYS_ERROR_VALUE, idst.c_str(),
             [&] { vdm_DataFunReadDatasetCols(m_df, count, 0, nullptr, nullptr, nullptr); }},
            {"vdm_H3DLibSetStatus", SYS_ERROR_OPERATION, "status= 1", [&] { vdm_DataFunSetStatus(m_df, 1); }},
            {"vdm_H3DLibLibDataset", SYS_ERROR_VALUE, idst.c_str(), [&] { vdm_DataFunLibDataset(m_df, 1, count); }},
            {"vdm_H3DLibLibDataset", SYS_ERROR_OPERATION, "Dataset is not library",
             [&] { vdm_DataFunLibDataset(m_df, 1, 0); }},
        },
        m_lib);
    // Appending is refused with code 8 and leaves flag 6.
    vdm_DataFunAppend(m_df, "more.h3d", 44);
    expectReport("vdm_H3DLibAppend", SYS_ERROR_OPERATION, "filename= more.h3d, type= 44");
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    // SetConnect is refused with an empty detail, and the flag read afterwards is still
    // SYS_ERROR_FILE.
    vdm_DataFunSetConnect(m_df, nullptr);
    expectReport("vdm_H3DLibSetConnect", SYS_ERROR_OPERATION, "");
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    // Leaving the root and going back to it change nothing.
    vdm_DataFunLibDataset(m_df, 2, 0);
    vdm_DataFunLibDataset(m_df, 3, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(numDatasets(), count);
    // A close of the open library reports nothing and empties the dataset list.
    close();
    expectNoReport();
    EXPECT_EQ(numDatasets(), 0);
    // A closed library opens again.
    read(kQuad);
    EXPECT_EQ(numDatasets(), count);
}

TEST_F(H3DLibrary, FailedOpensLeaveTheLibraryClosed)
{
    // The element pool without component= and without a row; each case appends its own row, whose
    // first number is the element id because of ids=yes.
    const std::string quadElements = "element-pool \"Shells\" id=2\n"
                                     "elements pool=2 positions=1 config=104 nodes=4 count=1 ids=yes\n";
    // Positions with ids 1 to 4 that the cases reference.
    const std::string nodes = "position-pool \"Grid\" id=1\npositions pool=1 count=4 ids=yes\n1 0 0 0\n2 1 0 0\n"
                              "3 1 1 0\n4 0 1 0\n";
    struct Case
    {
        std::string name;
        std::string bytes;
        int code;
        std::string detail;
    };
    // Each case holds the bytes, the code the open returns and the one report line it raises.
    const std::vector<Case> cases = {
        {"two models", kHead + "model \"A\" id=1\nmodel \"B\" id=2\n" + nodes + quadElements + "5 1 2 3 4\n",
         SYS_ERROR_FILE, "Number of models= 2 not supported"},
        {"no elements", kHead + "model \"A\" id=1\n" + nodes, SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"only HW_LOD elements", kHead + "model \"A\" id=1\n" + nodes +
                                     "element-pool \"Body HW_LOD 2\" id=2\n"
                                     "elements pool=2 positions=1 config=104 nodes=4 count=1\n1 2 3 4\n",
         SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"missing node", kHead + "model \"A\" id=1\n" + nodes + quadElements + "5 1 99 3 4\n", SYS_ERROR_OPERATION,
         "Undefined element connection, element= 5, index= 2, node= 99"},
        {"undefined position pool", kHead + "model \"A\" id=1\n" + nodes + "position-pool \"Other\" id=9\n" +
                                        "element-pool \"Shells\" id=2\n"
                                        "elements pool=2 positions=9 config=104 nodes=4 count=1\n1 2 3 4\n",
         SYS_ERROR_OPERATION, "Undefined position pool= 9, element pool= 2"},
        {"unknown configuration", kHead + "model \"A\" id=1\n" + nodes + "element-pool \"E\" id=2\n" +
                                      "elements pool=2 positions=1 config=999 nodes=4 count=1\n1 2 3 4\n",
         SYS_ERROR_OPERATION, "Unknown element configuration= 999, element= 1"},
        {"node count beside its configuration", kHead + "model \"A\" id=1\n" + nodes + "element-pool \"E\" id=2\n" +
                                                    "elements pool=2 positions=1 kind=mixed count=1\n"
                                                    "104 1 3 1 2 3\n",
         SYS_ERROR_OPERATION, "Element= 1 has 3 nodes, configuration= 104 takes 4"},
        {"an element given twice", kHead + "model \"A\" id=1\n" + nodes + quadElements + "5 1 2 3 4\n" +
                                       "elements pool=2 positions=1 config=104 nodes=4 count=1 ids=yes\n5 1 2 3 4\n",
         SYS_ERROR_OPERATION, "Element= 5 of pool= 2 is given twice"},
        {"undefined system", kHead + "model \"A\" id=1\nposition-pool \"Grid\" id=1\n"
                                     "positions pool=1 count=1 systems=yes\n0 0 0 8\n",
         SYS_ERROR_OPERATION, "Undefined coordinate system= 8, node= 1"},
    };
    // Every failure is checked the same way: one report, no datasets, no model, and a close that
    // is refused because nothing stayed open.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open(c.bytes), c.code);
        EXPECT_EQ(takeReports(), "vdm_H3DLibOpen|" + std::to_string(c.code) + "|" + c.detail + "\n");
        EXPECT_EQ(numDatasets(), 0);
        EXPECT_EQ(connect(), nullptr);
        vdm_DataFunClose(m_df);
        expectReport("vdm_H3DLibClose", SYS_ERROR_OPERATION, "Library not open");
        vdm_DataFunError(m_df);
    }
    // Files the reader library does not read: the open's failure, then the reader's reason.
    const std::string real = write("real.h3d", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(64, '\0'));
    EXPECT_EQ(openPath(real), SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vdm_H3DLibOpen|6|filename= " + real + "\nvdm_H3DLibOpen|0|" + real +
                                 " is not an H3D fixture: this build reads no real H3D files (the H3D reader "
                                 "library is not part of it)\n");
    const std::string cut = write("cut.h3d", kQuad.substr(0, kQuad.find("3 1 1 0")));
    EXPECT_EQ(openPath(cut), SYS_ERROR_FILE);
    EXPECT_EQ(takeReports(), "vdm_H3DLibOpen|6|filename= " + cut + "\nvdm_H3DLibOpen|0|" + cut +
                                 ", line 9: a position id expected, found the end of the file\n");
    EXPECT_EQ(numDatasets(), 0);
}

TEST_F(H3DLibrary, TheCreatorTextChoosesVersionAndBuild)
{
    // Each case gives the creator text, the newer flag, and the version and build split from it.
    struct Case
    {
        const char* creator;
        int newer;
        const char* version;
        const char* build;
    };
    // 13.0 gives 0, while 14.0 and texts that are not a lower number, such as "mdl" or "2019",
    // give 1. A different first word leaves version and build empty.
    const std::vector<Case> cases = {
        {"OptiStruct 13.0 b1", 0, "13.0", "b1"},
        {"OptiStruct 14.0 b1", 1, "14.0", "b1"},
        {"OptiStruct mdl x", 1, "mdl", "x"},
        {"OptiStruct 2019", 1, "2019", ""},
        {"HyperMesh 14.0 b1", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creator);
        std::string bytes = kQuad;
        // 18 is the length of the creator text in kQuad that each case replaces.
        bytes.replace(bytes.find("OptiStruct 14.0 b1"), 18, c.creator);
        read(bytes);
        ASSERT_NE(m_lib->file, nullptr);
        EXPECT_EQ(m_lib->file->optistruct14, c.newer);
        EXPECT_STREQ(m_lib->file->version, c.version);
        EXPECT_STREQ(m_lib->file->build, c.build);
        char text[VIS_GPROP_TEXT] = "";
        // Property 5 gives the same source text for every creator, including the empty one;
        // property 3 is the model's name from the model line.
        vis_GPropValueString(m_lib->gprop, 5, text);
        EXPECT_STREQ(text, "OptiStruct"); // the source the file names, OptiStruct by default
        vis_GPropValueString(m_lib->gprop, 3, text);
        EXPECT_STREQ(text, "Plate");
        close();
    }
}

TEST_F(H3DLibrary, TheModelKeepsConfigurationsSystemsPoolsAndSets)
{
    // A HEX20 in the file's node order, a cylindrical system, positions without ids, a
    // RIGIDLINK of three nodes, a level-of-detail pool and entity sets with missing members.
    std::string hex;
    // The HEX20's node ids, 101 to 120, in the file's order.
    for (int k = 1; k <= 20; ++k)
        hex += " " + std::to_string(100 + k);
    const std::string bytes =
        kHead + "file-info creator=\"OptiStruct 14.0 b1\" h3d-version=14.5\nmodel \"Block\" id=1\n"
                "component \"Body\" id=3\ncomponent \"Links\" id=4\n"
                "system id=5 type=1\n1 0 0  1 0 0  0 1 0  0 0 1\n"
                "position-pool \"Grid\" id=1\npositions pool=1 count=20 ids=yes\n" +
        [] {
            // Position 100 + k lies at x = k, so node ids and coordinates can be traced to each
            // other.
            std::string rows;
            for (int k = 1; k <= 20; ++k)
                rows += std::to_string(100 + k) + " " + std::to_string(k) + " 0 0\n";
            return rows;
        }() +
        "position-pool \"Extra\" id=2\npositions pool=2 count=3 systems=yes\n2 90 0 5\n0 0 1 0\n0 0 2 0\n"
        "element-pool \"Solids\" id=6\nelement-pool \"Body HW_LOD 2\" id=7\nelement-pool \"Links\" id=8\n"
        "elements pool=6 positions=1 config=220 component=3 nodes=20 count=1 ids=yes\n9" +
        hex +
        "\nelements pool=7 positions=1 config=104 nodes=4 count=1\n101 102 103 104\n"
        "elements pool=8 positions=2 kind=mixed-variable count=1 ids=yes\n12 55 4 1 2 1 2 3\n"
        "entity-set \"Picked\" id=1\nmembers pool=1 type=node count=3\n101 999 120\n"
        "members pool=6 type=element count=2\n9 77\n"
        "entity-set \"Range\" id=2\nmembers pool=1 type=node range=yes\n118 200\n";
    read(bytes);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    // 23 nodes: the 20 of pool 1 and the 3 of pool 2.
    EXPECT_EQ(n, 23);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 2); // the level-of-detail quadrilateral is left out
    // Kit nodes 12 to 15 of a HEX20 are the file's nodes 16 to 19.
    std::vector<int> expected;
    // The kit order takes file nodes 1 to 12, then 17 to 20, then 13 to 16.
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 13, 14, 15, 16})
        expected.push_back(100 + k);
    EXPECT_EQ(elementNodes(9), expected);
    // Association 0 matches the table's elemClass (1 for HEX20, 10 for RIGIDLINK) and association
    // 3 the component.
    EXPECT_EQ(elemAssoc(9, 0), 1);
    EXPECT_EQ(elemAssoc(9, 3), 3);
    // Associations 31 and 32 pack the configuration name four characters per int, low byte first:
    // "HEX2" and "0   ". RIGIDLINK fills both with "RIGI" and "DLIN".
    EXPECT_EQ(elemAssoc(9, 31), 'H' | 'E' << 8 | 'X' << 16 | '2' << 24);
    EXPECT_EQ(elemAssoc(9, 32), '0' | ' ' << 8 | ' ' << 16 | ' ' << 24);
    EXPECT_EQ(elemAssoc(12, 0), 10);
    EXPECT_EQ(elemAssoc(12, 12), 0);
    EXPECT_EQ(elemAssoc(12, 31), 'R' | 'I' << 8 | 'G' << 16 | 'I' << 24);
    EXPECT_EQ(elemAssoc(12, 32), 'D' | 'L' << 8 | 'I' << 16 | 'N' << 24);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    // The table gives RIGIDLINK maxi 0, but the element's topology takes the three nodes of its
    // row.
    vis_ConnectTopology(connect(), elementIndex(12), &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, 0);
    EXPECT_EQ(maxi, 3);
    // Positions without ids take 1, 2, 3 in their pool; the first is given in system 5.
    EXPECT_EQ(nodeAssoc(21, VIS_ASSOC_USERID), 1);
    EXPECT_EQ(nodeAssoc(23, VIS_ASSOC_USERID), 3);
    EXPECT_EQ(nodeAssoc(21, VIS_ASSOC_CSYS), 5);
    EXPECT_EQ(nodeAssoc(22, VIS_ASSOC_CSYS), 0);
    // System 5 (type 1) has origin (1, 0, 0). The row 2 90 0 becomes radius 2 at 90 degrees, that
    // is (0, 2, 0), and the origin moves it to (1, 2, 0).
    const std::vector<double> x = coords(21);
    EXPECT_NEAR(x[0], 1.0, 1e-9);
    EXPECT_NEAR(x[1], 2.0, 1e-9);
    EXPECT_NEAR(x[2], 0.0, 1e-9);
    // Pool sets under the pool ids, entity sets after them; members the model lacks are dropped.
    EXPECT_EQ(values<int>("SET.NODE.T:1").size(), 20u);
    EXPECT_EQ(values<int>("SET.NODE.T:2"), (std::vector<int>{21, 22, 23}));
    EXPECT_EQ(values<int>("SET.NODE.T:3"), (std::vector<int>{1, 20}));
    EXPECT_EQ(values<int>("SET.NODE.T:4"), (std::vector<int>{18, 19, 20}));
    EXPECT_EQ(attribute("SET.NODE.T:3", "Name"), "Picked");
    EXPECT_EQ(attribute("SET.NODE.T:4", "Name"), "Range");
    // Element pools 6 and 8 hold elements 1 and 2. Picked follows the highest pool as set 9 and
    // keeps element 9 only. Pool 7 has no set.
    EXPECT_EQ(values<int>("SET.ELEM.T:6"), (std::vector<int>{1}));
    EXPECT_EQ(values<int>("SET.ELEM.T:8"), (std::vector<int>{2}));
    EXPECT_EQ(values<int>("SET.ELEM.T:9"), (std::vector<int>{1}));
    EXPECT_EQ(attribute("SET.ELEM.T:6", "Name"), "Solids");
    EXPECT_EQ(attribute("SET.ELEM.T:9", "Name"), "Picked");
    EXPECT_EQ(datasetIndex("SET.ELEM.T:7"), -1);
    // The header datasets.
    const std::vector<int> params = values<int>("PARAMETER.INT.T");
    ASSERT_GT(params.size(), 13u);
    // Entry 0 is the node count, 23, entry 1 the element count, 2, and entry 13 the library type,
    // 44.
    EXPECT_EQ(params[0], 23);
    EXPECT_EQ(params[1], 2);
    EXPECT_EQ(params[13], 44);
    const std::vector<int> texts = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(texts.size(), 28u);
    // 28 ints are 112 bytes: the model name padded to 80, the program name padded to 16, and
    // h3d-version 14.5 printed with six decimals and padded to 16.
    const std::string hol(reinterpret_cast<const char*>(texts.data()), 112);
    EXPECT_EQ(hol, "Block" + std::string(75, ' ') + "Hyper3D" + std::string(9, ' ') + "14.500000" +
                       std::string(7, ' '));
    // The user ids of the two kept elements, in kit order.
    EXPECT_EQ(values<int>("EID.E"), (std::vector<int>{9, 12}));
}

TEST_F(H3DLibrary, PositionalModelsAddressNodesByPosition)
{
    // Element node references count from 0 within the position pool.
    read(kHead + "model \"P\" id=1 positional=yes\nposition-pool \"Grid\" id=4 count=3\n1 2 3\n"
                 "positions pool=4 count=3\n0 0 0\n1 0 0\n0 1 0\nelement-pool \"Tri\" id=5\n"
                 "elements pool=5 positions=4 config=103 nodes=3 count=1\n0 1 2\n");
    // References 0, 1 and 2 select the first three positions of pool 4, whose ids come from the
    // position-pool row "1 2 3".
    EXPECT_EQ(elementNodes(1), (std::vector<int>{1, 2, 3}));
    int first = 0;
    // Each pool maps to the kit index of its first entity; both pools here start at 1.
    vsy_IntHashLookup(m_lib->file->nodePoolFirst, 4, &first);
    EXPECT_EQ(first, 1);
    vsy_IntHashLookup(m_lib->file->elemPoolFirst, 5, &first);
    EXPECT_EQ(first, 1);
}

TEST_F(H3DLibrary, ConfigurationTableRows)
{
    EXPECT_EQ(VDM_H3D_NUMCONFIGS, 31);
    struct Row
    {
        int config;
        const char* name;
        int shape, maxi, cls, variant;
    };
    // Names are padded to eight characters; RIGIDLINK is nine and keeps them all.
    for (const Row& r : {Row{1, "MASS    ", 0, 1, 13, 0}, Row{55, "RIGIDLINK", 0, 0, 10, 0},
                         Row{71, "ACM     ", 0, 8, 4, 2}, Row{135, "SLAVE1  ", 0, 1, 14, 0},
                         Row{213, "PENTA13 ", 5, 3, 1, 0}, Row{220, "HEX20   ", 7, 3, 1, 0}}) {
        const vdm_H3DElemConfig* c = vdm_H3D_FindConfig(r.config);
        ASSERT_NE(c, nullptr) << r.config;
        EXPECT_STREQ(c->name, r.name);
        EXPECT_EQ(c->shape, r.shape);
        EXPECT_EQ(c->maxi, r.maxi);
        EXPECT_EQ(c->elemClass, r.cls);
        EXPECT_EQ(c->variant, r.variant);
    }
    // Configuration 215 keeps file nodes 0 to 8, then takes 12 to 14 before 9 to 11.
    const vdm_H3DElemConfig* penta = vdm_H3D_FindConfig(215);
    ASSERT_EQ(penta->mapLength, 15);
    EXPECT_EQ(std::vector<int>(penta->map, penta->map + 15),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11}));
    // Numbers without a table row give null.
    EXPECT_EQ(vdm_H3D_FindConfig(4), nullptr);
    EXPECT_EQ(vdm_H3D_FindConfig(221), nullptr);
}

} // namespace

} // namespace h3_d_library_test
