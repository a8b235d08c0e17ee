// The CGNS library's object and operations: the interface slots and their failures, open and
// close, files the CGNS library refuses, the model's own datasets, files of several bases and
// files appended through the multiplexer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"

namespace cgns_library_test {

namespace {

using namespace cgnstest;

// Fixture whose helper writes a fresh file with one base and one block of 2 x 2 x 2 vertices,
// giving eight nodes and one hexahedron when it is opened.
class CgnsLibraryTest : public CgnsLibFixture
{
protected:
    // One base of one 2 x 2 x 2 block.
    std::string oneBlock(const char* name = "one.cgns")
    {
        Writer w(path(name));
        const int B = w.base("Base");
        w.block(B, "Block", 2, 2, 2, {0, 0, 0});
        return path(name);
    }
};

// The two slot lists split the numbers 1 to 33 between slots the CGNS library fills and slots it
// leaves empty, so a slot added or dropped must move from one list to the other.
TEST_F(CgnsLibraryTest, SlotsAndTheirFailures)
{
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 28, 29, 30})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 1) << slot;
    for (int slot : {5, 8, 10, 12, 21, 22, 27, 31, 32, 33})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;

    // One option word turns on all three flags checked below.
    vdm_DataFunSetOptions(m_df, 0x40012);
    EXPECT_EQ(m_lib->doublecoords, 1);
    EXPECT_EQ(m_lib->doubleresults, 1);
    EXPECT_EQ(m_lib->keepinterfaces, 1);
    vdm_DataFunSetParams(m_df, 1, 20, 3, 4);
    EXPECT_EQ(m_lib->params[1], 20);
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetMode(m_df, 2, 1);
    EXPECT_EQ(m_lib->fillmode, 1);
    EXPECT_EQ(m_lib->keepconnect, 1);
    // Mode 2 is set back to 0 before any file is opened, while mode 1 stays on.
    vdm_DataFunSetMode(m_df, 2, 0);

    const std::string file = oneBlock();
    // A model the test makes itself, used only to see SetConnect refused once a file is open; it
    // is ended at the close of the test.
    vis_Connect* given = vis_ConnectBegin();
    int value = 0;
    char text[VDM_CGNSVLIB_PROGRESS];
    vdm_Library* library = nullptr;
    // Each entry names the library function expected to report, its error kind, its detail text
    // and the call that raises it. All of them run before any file is open: closing, appending and
    // library operations need an open library, an open with domain 1 is refused, and unknown types
    // and operations are reported as enum errors.
    expectFailures(
        {
            {"vdm_CGNSVLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
            {"vdm_CGNSVLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
            {"vdm_CGNSVLibAppend", SYS_ERROR_OPERATION, "Library not open",
             [&] { vdm_DataFunAppend(m_df, file.c_str(), 26); }},
            {"vdm_CGNSVLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
             [&] { vdm_DataFunOpen(m_df, 1, file.c_str(), 26); }},
            {"vdm_CGNSVLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
             [&] { vdm_DataFunGetNumEntities(m_df, 2, &value); }},
            {"vdm_CGNSVLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { vdm_DataFunGetInteger(m_df, 2, &value); }},
            {"vdm_CGNSVLibGetString", SYS_ERROR_ENUM, "type= 1", [&] { vdm_DataFunGetString(m_df, 1, text); }},
            {"vdm_CGNSVLibLibDataset", SYS_ERROR_ENUM, "oper= 4", [&] { vdm_DataFunLibDataset(m_df, 4, 0); }},
            {"vdm_CGNSVLibReadDataset", SYS_ERROR_VALUE, "idst= 0", [&] { vdm_DataFunReadDataset(m_df, 0, text); }},
        },
        m_lib);
    // Nothing is open: no directory, no datasets.
    vdm_DataFunGetLibrary(m_df, &library);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(numDatasets(), 0);

    ASSERT_EQ(open(file), 0);
    // With a file open, a second open, status 2 and a second connect are refused, as are dataset
    // indices outside the list and operation 1 on a dataset that is no library.
    expectFailures(
        {
            {"vdm_CGNSVLibOpen", SYS_ERROR_OPERATION, "Library already open",
             [&] { vdm_DataFunOpen(m_df, 0, file.c_str(), 26); }},
            {"vdm_CGNSVLibSetStatus", SYS_ERROR_OPERATION, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
            {"vdm_CGNSVLibSetConnect", SYS_ERROR_OPERATION, "Connect previous set",
             [&] { vdm_DataFunSetConnect(m_df, given); }},
            {"vdm_CGNSVLibReadDataset", SYS_ERROR_VALUE, "idst= -1", [&] { vdm_DataFunReadDataset(m_df, -1, text); }},
            {"vdm_CGNSVLibLibDataset", SYS_ERROR_VALUE, "idst= 999", [&] { vdm_DataFunLibDataset(m_df, 1, 999); }},
            {"vdm_CGNSVLibLibDataset", SYS_ERROR_OPERATION, "Dataset is not library",
             [&] { vdm_DataFunLibDataset(m_df, 1, 0); }},
        },
        m_lib);
    // Leaving a base when none was entered changes nothing.
    vdm_DataFunLibDataset(m_df, 2, 0);
    vdm_DataFunLibDataset(m_df, 3, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    // Type 1 gives the library's phase, which after a plain open is already VDM_CGNSVLIB_RESULTS.
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_CGNSVLIB_RESULTS);
    // Type 2 gives a text naming the block's zone and what was read for it.
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "zonename= Block, Coordinates");
    // The refused model still belongs to the test, so it is ended here, after close.
    close();
    vis_ConnectEnd(given);
}

TEST_F(CgnsLibraryTest, FilesTheCgnsLibraryRefusesFailWithItsText)
{
    // A file that is not there is refused before the CGNS library is asked.
    const std::string missing = path("missing.cgns");
    // A missing file yields one report whose detail holds the file name and the system's text on a
    // second line.
    EXPECT_EQ(open(missing), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].name, "vdm_CGNSVLibOpen");
    EXPECT_EQ(reports()[0].detail, "filename= " + missing + "\nCannot open the file: no such file or directory");
    clearReports();
    // opentype 0 shows the failed open left the library closed, so a later open is not refused as
    // already open.
    EXPECT_EQ(m_lib->opentype, 0);

    const std::string text = path("text.cgns");
    ASSERT_TRUE(KitTestWriteFile(text, "not a CGNS file\n"));
    EXPECT_EQ(open(text), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 1u);
    // Only the prefix of the detail is compared; what follows "CGNS Error: " is the CGNS library's
    // own wording.
    EXPECT_EQ(reports()[0].detail.rfind("filename= " + text + "\nCGNS Error: ", 0), 0u);
    clearReports();

    // A base without zones, alone in its file.
    {
        Writer w(path("empty.cgns"));
        w.base("Empty");
    }
    // A base without zones opens at the CGNS level yet gives no nodes or elements, which the
    // library reports as an operation error.
    EXPECT_EQ(open(path("empty.cgns")), SYS_ERROR_OPERATION);
    expectReport("vdm_CGNSVLibOpen", SYS_ERROR_OPERATION, "No nodes or elements defined");
    EXPECT_EQ(m_lib->opentype, 0);

    // After failures the library opens a good file.
    EXPECT_EQ(open(oneBlock()), 0);
    // The block of 2 x 2 x 2 vertices: eight nodes and one hexahedron.
    EXPECT_EQ(entities(1), 8);
    EXPECT_EQ(entities(4), 1);
}

// One base named Wing holding a 3 x 2 x 2 block: the checks cover the model datasets, the
// parameter words, their text and the global property a single-base open produces.
TEST_F(CgnsLibraryTest, TheModelsOwnDatasets)
{
    {
        Writer w(path("model.cgns"));
        const int B = w.base("Wing");
        w.block(B, "Block", 3, 2, 2, {0, 0, 0});
    }
    ASSERT_EQ(open(path("model.cgns")), 0);
    const std::vector<std::string> names = datasetNames();
    for (const char* name : {"PARAMETER.INT.T", "PARAMETER.HOL.T", "X.N", "NID.N", "DOF.CID.N", "ELEM.NODE.EL",
                             "ELEM.SPEC.E", "PARTID.E", "CSYS.T", "CSYS.TYPE.T", "CSYS.ID.T", "GLOB.T"})
        EXPECT_NE(datasetIndex(name), -1) << name;
    // With only one base there is no MESH.L dataset to enter.
    EXPECT_EQ(datasetIndex("MESH.L:2"), -1);

    const std::vector<int> params = ints("PARAMETER.INT.T");
    ASSERT_GE(params.size(), 14u);
    // Only entries 0 to 3, 8 and 13 of the integer parameters are checked; entry 13 is 26, the
    // same format number the global property gives below.
    EXPECT_EQ(params[0], 12);
    EXPECT_EQ(params[1], 2);
    EXPECT_EQ(params[2], 3);
    EXPECT_EQ(params[3], 0);
    EXPECT_EQ(params[8], 5);
    EXPECT_EQ(params[13], 26);

    const std::vector<int> words = ints("PARAMETER.HOL.T");
    ASSERT_GE(words.size(), 36u);
    // The integer words are read as bytes: the first 80 hold the base name padded with spaces,
    // followed by null-ended texts at bytes 80 and 96.
    const char* bytes = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(bytes, 80), "Wing" + std::string(76, ' '));
    EXPECT_STREQ(bytes + 80, "CGNS");
    EXPECT_STREQ(bytes + 96, "3.4");

    // The systems results may be given in: cylindrical (3), spherical (2), cylindrical about x (4).
    std::vector<int> types = ints("CSYS.TYPE.T"), ids = ints("CSYS.ID.T");
    ASSERT_EQ(ids.size(), 3u);
    for (std::size_t k = 0; k < ids.size(); ++k)
        EXPECT_EQ(types[k], ids[k] == 2 ? 3 : 2) << ids[k];
    // The global property: the format, the program, the base name and the version.
    char value[81] = {};
    vis_GPropValueString(m_lib->gprop, 5, value);
    EXPECT_STREQ(value, "CGNS");
    vis_GPropValueString(m_lib->gprop, 6, value);
    EXPECT_STREQ(value, "3.4");
    int format = 0;
    vis_GPropValueInteger(m_lib->gprop, 2, &format);
    EXPECT_EQ(format, 26);
    expectLoadedModel();
}

// Four bases, the third without zones: the first opens directly, and each further base gets a
// MESH.L dataset that operation 1 enters.
TEST_F(CgnsLibraryTest, FurtherBasesAreReadWhenTheyAreEntered)
{
    {
        Writer w(path("bases.cgns"));
        const int b1 = w.base("First");
        w.block(b1, "A", 2, 2, 2, {0, 0, 0});
        const int b2 = w.base("Second");
        w.block(b2, "B", 3, 2, 2, {0, 0, 0});
        w.block(b2, "C", 2, 2, 2, {5, 0, 0});
        w.base("Third");
        const int b4 = w.base("Fourth");
        w.block(b4, "D", 2, 2, 3, {0, 0, 0});
    }
    ASSERT_EQ(open(path("bases.cgns")), 0);
    // Only base First is read at open: one block of 2 x 2 x 2 vertices, eight nodes.
    EXPECT_EQ(entities(1), 8);
    const int second = datasetIndex("MESH.L:2"), third = datasetIndex("MESH.L:3"), fourth = datasetIndex("MESH.L:4");
    ASSERT_NE(second, -1);
    ASSERT_NE(third, -1);
    ASSERT_NE(fourth, -1);
    // MESH.L:2 sits three from the end of the dataset list.
    EXPECT_EQ(second, numDatasets() - 3);
    // Appending to a file of several bases is refused.
    vdm_DataFunAppend(m_df, path("bases.cgns").c_str(), 26);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_CGNSVLibAppend", SYS_ERROR_OPERATION, "Append not supported for multiple bases");

    // Entering base Second swaps the model: blocks B (3 x 2 x 2) and C (2 x 2 x 2) give 12 + 8 =
    // 20 nodes and 2 + 1 = 3 hexahedra. The list then carries X.N but no longer MESH.L:2.
    vdm_DataFunLibDataset(m_df, 1, second);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(entities(1), 20);
    EXPECT_EQ(entities(4), 3);
    EXPECT_EQ(partName(1), "B");
    EXPECT_EQ(datasetIndex("MESH.L:2"), -1);
    EXPECT_NE(datasetIndex("X.N"), -1);
    expectLoadedModel();
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_CGNSVLIB_RESULTS);

    // A base without zones cannot serve; the first base is current again.
    vdm_DataFunLibDataset(m_df, 3, -1);
    vdm_DataFunLibDataset(m_df, 1, third);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_CGNSVLibLibDataset", SYS_ERROR_OPERATION, "Base has no zones");
    EXPECT_EQ(entities(1), 8);

    // Entering the fourth base, then the second again, then back to the top: each answers
    // for its own base.
    vdm_DataFunLibDataset(m_df, 1, fourth);
    // Base Fourth: one block of 2 x 2 x 3 vertices, 12 nodes.
    EXPECT_EQ(entities(1), 12);
    vdm_DataFunLibDataset(m_df, 1, second);
    EXPECT_EQ(entities(1), 20);
    // Operation 2 with -1 returns from base Second to the first base, eight nodes again.
    vdm_DataFunLibDataset(m_df, 2, -1);
    EXPECT_EQ(entities(1), 8);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    // Closing while a further base is entered frees everything.
    vdm_DataFunLibDataset(m_df, 1, fourth);
    close();
}

// Base Nothing has no zones, so base and firstbase are both 2, and the mesh datasets count from
// there: MESH.L:3 exists for base More, MESH.L:2 does not.
TEST_F(CgnsLibraryTest, AFirstBaseWithoutZonesGivesWayToTheNext)
{
    {
        Writer w(path("later.cgns"));
        w.base("Nothing");
        const int b2 = w.base("Mesh");
        w.block(b2, "A", 2, 3, 2, {0, 0, 0});
        const int b3 = w.base("More");
        w.block(b3, "B", 2, 2, 2, {0, 0, 0});
    }
    ASSERT_EQ(open(path("later.cgns")), 0);
    EXPECT_EQ(m_lib->base, 2);
    EXPECT_EQ(m_lib->firstbase, 2);
    // Base Mesh: one block of 2 x 3 x 2 vertices, 12 nodes.
    EXPECT_EQ(entities(1), 12);
    EXPECT_EQ(datasetIndex("MESH.L:2"), -1);
    EXPECT_NE(datasetIndex("MESH.L:3"), -1);
    char name[81] = {};
    // Property string 3 holds the base name padded with spaces, so only its first five characters
    // are compared.
    vis_GPropValueString(m_lib->gprop, 3, name);
    EXPECT_EQ(std::string(name).substr(0, 5), "Mesh ");
}

TEST_F(CgnsLibraryTest, AppendedFilesAreReadThroughTheMultiplexer)
{
    // Registration happens before the open and the appends that go through the multiplexer.
    vdm_CGNSVLibPlexRegister();
    const std::string file = oneBlock();
    ASSERT_EQ(open(file), 0);
    // own marks where the datasets added by each append begin.
    const int own = numDatasets();
    // The member reads the appended file for the model it is given: no datasets of a mesh.
    vdm_DataFunAppend(m_df, file.c_str(), 26);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    // The member's datasets come after the model's own, none of them is X.N, and the node count
    // stays at 8.
    EXPECT_GT(numDatasets(), own);
    for (int i = own; i < numDatasets(); ++i)
        EXPECT_NE(datasetNames()[static_cast<std::size_t>(i)], "X.N");
    EXPECT_EQ(entities(1), 8);
    // Reads of the member's datasets go to the member.
    std::vector<double> values(1000);
    const int glob = datasetIndex("GLOB.T");
    ASSERT_NE(glob, -1);
    const std::vector<std::string> names = datasetNames();
    // The last dataset after own whose name starts with GLOB.T is the member's copy of the global
    // dataset.
    int copy = -1;
    for (int i = own; i < numDatasets(); ++i)
        if (names[static_cast<std::size_t>(i)].rfind("GLOB.T", 0) == 0)
            copy = i;
    ASSERT_NE(copy, -1);
    // Only the error word is checked after reading the copy into the 1000-double buffer.
    vdm_DataFunReadDataset(m_df, copy, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunAppend(m_df, path("missing.cgns").c_str(), 26);
    // A missing appended file fails with SYS_ERROR_FILE, and the library stays open for the next
    // append.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    clearReports();
    // Without coordinates read, zone sizes stay within a few times the given model's nodes.
    {
        Writer w(path("large.cgns"));
        const int B = w.base("Base");
        w.block(B, "Large", 40, 40, 2, {0, 0, 0});
    }
    // A block of 40 x 40 x 2 = 3200 vertices against the model's 8 nodes is refused, naming zone 1
    // in the detail.
    vdm_DataFunAppend(m_df, path("large.cgns").c_str(), 26);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0].detail, "Invalid size of zone= 1");
    clearReports();
    close();
}

TEST_F(CgnsLibraryTest, WriteStatusCreatesTheFileAndReadsNothing)
{
    // Status 2 before opening makes open create the file; after close, the CGNS library itself
    // finds zero bases in it.
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, path("new.cgns").c_str(), 26);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(numDatasets(), 0);
    close();
    int fn = 0;
    ASSERT_EQ(cg_open(path("new.cgns").c_str(), CG_MODE_READ, &fn), CG_OK);
    int nbases = -1;
    cg_nbases(fn, &nbases);
    EXPECT_EQ(nbases, 0);
    cg_close(fn);
}

TEST_F(CgnsLibraryTest, MemoryFailuresEndTheOpenCleanly)
{
    const OpenInProcess here;
    const std::string file = oneBlock();
    // A first open makes what the kit keeps for the whole process.
    ASSERT_EQ(open(file), 0);
    close();
    // Each pass of the body closes the library and clears its reports, so the next pass opens from
    // a closed state with no reports left over.
    EXPECT_TRUE(forEachAllocationFailure(
        [&] {
            vdm_DataFunOpen(m_df, 0, file.c_str(), 26);
            vdm_DataFunError(m_df);
            close();
            clearReports();
        },
        [] {}));
    // Creating and ending the library object alone is also run through the allocation failures.
    EXPECT_TRUE(forEachAllocationFailure([] { vdm_CGNSVLibEnd(vdm_CGNSVLibBegin()); }));
    clearReports();
}

} // namespace

} // namespace cgns_library_test
