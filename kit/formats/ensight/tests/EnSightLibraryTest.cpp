// The EnSight library object: its slots and their refusals, open and close for reading and
// writing, child libraries (LibDataset, SetMode and the error slot over them), files appended
// through the multiplexer, the element-name table and allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/tests/KitTestLibrary.h"

namespace en_sight_library_test {

namespace {

// Gold case with one time set of 3 steps starting at 0 with increment 1. The three asterisks
// become the step number padded to three digits: model.geo000, model.geo001 and model.geo002.
const char* const kCase = "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel: 1 model.geo***\n"
                          "TIME\ntime set: 1\nnumber of steps: 3\nfilename start number: 0\nfilename increment: 1\n"
                          "time values: 0 1 2\n";

// Fixture that writes the three geometry steps of kCase and adds queries on the directory, the
// libraries and the children.
class EnSightLibraryTest : public EnSightLibFixture
{
protected:
    void SetUp() override
    {
        EnSightLibFixture::SetUp();
        // The three geometry steps of kCase: a quadrilateral, then two triangles.
        for (int step = 0; step < 3; ++step) {
            enstest::Geometry g(enstest::Encoding::AsciiGold);
            g.part(1, "plate");
            g.coordinates({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
            if (step == 0)
                g.section("quad4", 1, {1, 2, 3, 4});
            else
                g.section("tria3", 2, {1, 2, 3, 1, 3, 4});
            // "model.geo00" followed by the step gives the names kCase expects, which holds for
            // steps 0 to 9.
            ASSERT_TRUE(write("model.geo00" + std::to_string(step), g.bytes));
        }
    }
    int numDatasets()
    {
        // Starts at -1, so an unset count is visible.
        int n = -1;
        vdm_DataFunGetNumDatasets(m_df, &n);
        return n;
    }
    std::string libraryName()
    {
        // Starts null, and the name stays empty when no library is reported.
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(m_df, &library);
        char name[VDM_LIBRARY_NAME] = "";
        int type = 0;
        if (library)
            vdm_LibraryInq(library, name, &type);
        return name;
    }
    std::string datasetName(int index)
    {
        char name[VDM_DATASET_NAME] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
        return name;
    }
    // Opens the case, whose geometry steps 1 and 2 are children listed last in the directory.
    void openWithChildren()
    {
        ASSERT_EQ(openCase(kCase), 0);
        // The two later steps take the last two datasets, so more than two datasets must exist.
        ASSERT_GT(numDatasets(), 2);
        m_remesh = numDatasets() - 2;
    }
    vdm_EnSightLib* child(int key)
    {
        // Starts null, so a key that sets nothing gives a null child.
        void* value = nullptr;
        vsy_HashTableLookup(m_lib->children, key, &value);
        return static_cast<vdm_EnSightLib*>(value);
    }

    int m_remesh = 0; // index of the first "REMESH.L" dataset
};

// Empty setter placed in the caller's slot, to see whether installing the library's functions
// keeps it.
void SetConnectOfTheCaller(void*, vis_Connect*) {}

TEST_F(EnSightLibraryTest, SlotsAreInstalledEmptiedOrLeft)
{
    // A fresh data function, separate from the fixture's m_df.
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_DataFunSet(df, VDM_DATAFUN_SETCONNECT, SetConnectOfTheCaller);
    vdm_EnSightLibDataFun(m_lib, df);
    // The slots the library installs.
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 15, 16, 17, 19, 20, 23, 24, 25, 26, 28, 29, 30})
        EXPECT_EQ(vdm_DataFunIsSet(df, slot), 1) << slot;
    // The slots the library leaves empty.
    for (int slot : {5, 8, 21, 22, 10, 12, 27, 31, 32, 33})
        EXPECT_EQ(vdm_DataFunIsSet(df, slot), 0) << slot;
    // Slot 18 is not the library's: what the caller put there stays.
    EXPECT_EQ(vdm_DataFunIsSet(df, VDM_DATAFUN_SETCONNECT), 1);
    vdm_DataFunEnd(df);

    int domains = -1;
    // The library reports 0 domains.
    vdm_DataFunNumDomains(m_df, 0, 0, &domains);
    EXPECT_EQ(domains, 0);
    vdm_DataFunSetOptions(m_df, 0x100410);
    EXPECT_EQ(m_lib->doubleCoords, 1);
    EXPECT_EQ(m_lib->useDescTable, 1);
    EXPECT_EQ(m_lib->complexCombined, 1);
    // Each call replaces the whole option word: after 0x10 useDescTable is 0 again, and
    // optionFlags holds the raw word.
    vdm_DataFunSetOptions(m_df, 0x10);
    EXPECT_EQ(m_lib->useDescTable, 0);
    EXPECT_EQ(m_lib->optionFlags, 0x10);
    // The fourth parameter is stored in params[3].
    vdm_DataFunSetParams(m_df, 1, 2, 3, 4);
    EXPECT_EQ(m_lib->params[3], 4);
    // Modes 1 and 2 with value 1 set undefinedFill and keepConnect.
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetMode(m_df, 2, 1);
    EXPECT_EQ(m_lib->undefinedFill, 1);
    EXPECT_EQ(m_lib->keepConnect, 1);
    expectNoReport();

    // The initial values.
    vdm_EnSightLib* lib = vdm_EnSightLibBegin();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->status, VDM_ENSIGHTLIB_READ);
    EXPECT_EQ(lib->openType, 0);
    // A new library is its own current library. byteSwap is -1 until a file has been read, and
    // versionText is "Gold" padded to 12 characters.
    EXPECT_EQ(lib->current, lib);
    EXPECT_EQ(lib->byteSwap, -1);
    EXPECT_STREQ(lib->versionText, "Gold        ");
    // Description lines start as 80 blanks.
    EXPECT_EQ(std::string(lib->description[1]), std::string(80, ' '));
    EXPECT_EQ(lib->intParams[1], 3);
    vdm_EnSightLibEnd(lib);
}

TEST_F(EnSightLibraryTest, OperationsRefuseWhatTheyCannotDo)
{
    int value = 0;
    char text[VDM_ENSIGHTLIB_STRING];
    float buffer[4];
    const std::string casePath = path("test.case");
    const std::string missing = "Cannot open file= " + path("missing.case");
    ASSERT_TRUE(write("test.case", kCase));
    // Each entry names the function expected to report, its code and detail, and the call to make
    // on the closed library.
    const std::vector<KitFailure> closed = {
        {"vdm_EnSightLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
        {"vdm_EnSightLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
        {"vdm_EnSightLibAppend", SYS_ERROR_OPERATION, "Library not open",
         [&] { vdm_DataFunAppend(m_df, "a.unv", 14); }},
        {"vdm_EnSightLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
         [&] { vdm_DataFunGetNumEntities(m_df, 2, &value); }},
        {"vdm_EnSightLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { vdm_DataFunGetInteger(m_df, 2, &value); }},
        {"vdm_EnSightLibGetString", SYS_ERROR_ENUM, "type= 1", [&] { vdm_DataFunGetString(m_df, 1, text); }},
        {"vdm_EnSightLibLibDataset", SYS_ERROR_ENUM, "oper= 9", [&] { vdm_DataFunLibDataset(m_df, 9, 0); }},
        {"vdm_EnSightLibLibDataset", SYS_ERROR_VALUE, "idst= 0", [&] { vdm_DataFunLibDataset(m_df, 1, 0); }},
        {"vdm_EnSightLibReadDataset", SYS_ERROR_VALUE, "idst= -1", [&] { vdm_DataFunReadDataset(m_df, -1, buffer); }},
        {"vdm_EnSightLibWriteModel", SYS_ERROR_OPERATION, "EnSightLib not open",
         [&] { vdm_DataFunWriteModel(m_df, nullptr); }},
        {"vdm_EnSightLibWriteState", SYS_ERROR_OPERATION, "EnSightLib not open",
         [&] { vdm_DataFunWriteState(m_df, nullptr, nullptr); }},
        {"vdm_EnSightLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
         [&] { vdm_DataFunOpen(m_df, 1, casePath.c_str(), VDM_ENSIGHTLIB_TYPE); }},
        {"vdm_EnSightLibOpen", SYS_ERROR_ENUM, "type= 27", [&] { vdm_DataFunOpen(m_df, 0, casePath.c_str(), 27); }},
        {"vdm_EnSightLib_Open", SYS_ERROR_FILE, missing.c_str(),
         [&] { vdm_DataFunOpen(m_df, 0, path("missing.case").c_str(), VDM_ENSIGHTLIB_TYPE); }},
    };
    // None of these refusals opens the library.
    expectFailures(closed, m_lib);
    EXPECT_EQ(m_lib->openType, 0);

    // Open: the refusals of an open library.
    ASSERT_EQ(openPath(casePath), 0);
    const int n = numDatasets();
    // Valid dataset indices run from 0 to n − 1, so n is refused.
    const std::string beyond = "idst= " + std::to_string(n);
    const std::vector<KitFailure> open = {
        {"vdm_EnSightLibOpen", SYS_ERROR_OPERATION, "Library already open",
         [&] { vdm_DataFunOpen(m_df, 0, casePath.c_str(), VDM_ENSIGHTLIB_TYPE); }},
        {"vdm_EnSightLibSetStatus", SYS_ERROR_OPERATION, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
        {"vdm_EnSightLibReadDataset", SYS_ERROR_VALUE, beyond.c_str(),
         [&] { vdm_DataFunReadDataset(m_df, n, buffer); }},
    };
    expectFailures(open, m_lib);
    // The refused status 2 leaves the read status in place.
    EXPECT_EQ(m_lib->status, VDM_ENSIGHTLIB_READ);
    EXPECT_EQ(m_lib->openType, VDM_ENSIGHTLIB_TYPE);
}

TEST_F(EnSightLibraryTest, OpenReadsTheCaseAndCloseFreesIt)
{
    // A missing case file leaves the library closed, and the next open is accepted.
    EXPECT_EQ(openPath(path("missing.case")), SYS_ERROR_FILE);
    // The report names vdm_EnSightLib_Open, not vdm_EnSightLibOpen.
    expectReport("vdm_EnSightLib_Open", SYS_ERROR_FILE, ("Cannot open file= " + path("missing.case")).c_str());
    EXPECT_EQ(m_lib->openType, 0);
    EXPECT_EQ(m_lib->library, nullptr);

    ASSERT_EQ(openCase(kCase), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->openType, VDM_ENSIGHTLIB_TYPE);
    // When reading, the base name is the case's folder.
    EXPECT_STREQ(m_lib->baseName, m_dir.c_str());
    EXPECT_EQ(libraryName(), path("test.case"));
    // The model datasets of the first step and the two later steps' libraries.
    EXPECT_EQ(datasetName(numDatasets() - 1), "REMESH.L:2");
    int value = -1;
    // GetString with type 2 gives the first step's geometry file path.
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, 1);
    char text[VDM_ENSIGHTLIB_STRING] = "x";
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_EQ(text, path("model.geo000"));
    // Entity 1 gives 4 nodes and entity 4 gives 1 element: the quad of step 0. Entity 13 gives 0.
    const int counts[3][2] = {{1, 4}, {4, 1}, {13, 0}};
    for (const auto& c : counts) {
        vdm_DataFunGetNumEntities(m_df, c[0], &value);
        EXPECT_EQ(value, c[1]) << c[0];
    }
    vis_Connect* connect = nullptr;
    vdm_DataFunGetObject(m_df, &connect);
    // GetObject hands out the library's own connectivity.
    EXPECT_EQ(connect, m_lib->connect);
    ASSERT_NE(m_lib->gprop, nullptr);
    char source[256] = "";
    vis_GPropValueString(m_lib->gprop, 5, source);
    EXPECT_STREQ(source, "EnSight");
    vis_GPropValueInteger(m_lib->gprop, 2, &value);
    EXPECT_EQ(value, VDM_ENSIGHTLIB_TYPE);
    vis_GPropValueString(m_lib->gprop, 6, source);
    EXPECT_STREQ(source, "Gold");
    // From "number of steps: 3" in kCase.
    EXPECT_EQ(m_lib->caseSteps, 3);

    // Close resets every field checked below, and no error is left.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->openType, 0);
    EXPECT_EQ(m_lib->connect, nullptr);
    EXPECT_EQ(m_lib->timeSets, nullptr);
    EXPECT_EQ(m_lib->modelFile, nullptr);
    EXPECT_EQ(m_lib->baseName, nullptr);
    EXPECT_EQ(m_lib->caseFile, nullptr);
    // Opened again, and left open for End to close.
    ASSERT_EQ(openCase(kCase), 0);
    // From "model: 1 model.geo***".
    EXPECT_EQ(m_lib->modelTimeSet, 1);
}

TEST_F(EnSightLibraryTest, AFlagLeftByAnEarlierOperationDoesNotFailTheOpen)
{
    // Mode 7 is refused and leaves SYS_ERROR_ENUM behind.
    vdm_DataFunSetMode(m_df, 7, 0);
    expectReport("vdm_EnSightLibSetMode", SYS_ERROR_ENUM, "mode= 7");
    ASSERT_TRUE(write("test.case", kCase));
    // The open succeeds without clearing the earlier error.
    vdm_DataFunOpen(m_df, 0, path("test.case").c_str(), VDM_ENSIGHTLIB_TYPE);
    EXPECT_EQ(m_lib->openType, VDM_ENSIGHTLIB_TYPE);
    // The flag still tells of the earlier failure.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
}

TEST_F(EnSightLibraryTest, KeepConnectLeavesTheConnectivityToItsTaker)
{
    // Mode 2 with value 1 sets keepConnect.
    vdm_DataFunSetMode(m_df, 2, 1);
    ASSERT_EQ(openCase(kCase), 0);
    // The taker takes the connectivity of the root and of each later geometry step.
    std::vector<vis_Connect*> taken;
    for (int step = 0; step < 3; ++step) {
        // numDatasets() − 3 + step gives n − 2 for step 1 and n − 1 for step 2: the two REMESH
        // datasets.
        if (step > 0)
            vdm_DataFunLibDataset(m_df, 1, numDatasets() - 3 + step);
        vis_Connect* connect = nullptr;
        vdm_DataFunGetObject(m_df, &connect);
        ASSERT_NE(connect, nullptr);
        taken.push_back(connect);
        // Operation 3 makes the root current again before the next step.
        vdm_DataFunLibDataset(m_df, 3, 0);
    }
    // Each child hands out its own connectivity.
    EXPECT_NE(taken[1], taken[2]);
    vdm_DataFunClose(m_df);
    // After close the library holds none, so the test ends each taken object itself.
    EXPECT_EQ(m_lib->connect, nullptr);
    for (vis_Connect* connect : taken)
        vis_ConnectEnd(connect);
    // A failed open keeps nothing for anyone.
    ASSERT_TRUE(write("model.geo002", "EnSight Gold\n"));
    EXPECT_NE(openCase(kCase), 0);
    clearReports();
}

TEST_F(EnSightLibraryTest, ChildLibrariesAreChosenByLibDataset)
{
    // Parameters and options are set before the open, so the children can take them over.
    vdm_DataFunSetParams(m_df, 5, 6, 7, 8);
    vdm_DataFunSetOptions(m_df, 0x10);
    openWithChildren();
    // One child for each later step, with remeshIndex giving each child's dataset index.
    EXPECT_EQ(m_lib->numChildren, 2);
    EXPECT_EQ(datasetName(m_remesh), "REMESH.L:1");
    EXPECT_EQ(datasetName(m_remesh + 1), "REMESH.L:2");
    EXPECT_EQ(m_lib->remeshIndex[0], m_remesh);
    EXPECT_EQ(m_lib->remeshIndex[1], m_remesh + 1);
    vdm_EnSightLib* first = child(1);
    vdm_EnSightLib* second = child(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // What a child takes over from its parent.
    EXPECT_EQ(first->parent, m_lib);
    // Parameters 5 and 8 and the 0x10 options show in the child.
    EXPECT_EQ(first->params[0], 5);
    EXPECT_EQ(first->params[3], 8);
    EXPECT_EQ(first->doubleCoords, 1);
    EXPECT_EQ(first->isGold, 1);
    EXPECT_EQ(first->openType, VDM_ENSIGHTLIB_TYPE);
    EXPECT_STREQ(first->baseName, m_dir.c_str());
    char version[256] = "";
    vis_GPropValueString(first->gprop, 6, version);
    EXPECT_STREQ(version, "Gold");
    // Each child holds the model of its step.
    EXPECT_EQ(first->numElems, 2);
    // Overwritten so the count read later can only come from this child's own fields.
    second->numElems = 22;

    // 2 while the root is current changes nothing; 1 makes a child current; 3 the root again.
    const int rootDatasets = numDatasets();
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    // Choosing the second child also sets the first child's current to it.
    vdm_DataFunLibDataset(m_df, 1, m_remesh + 1);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->current, second);
    EXPECT_EQ(first->current, second);
    EXPECT_EQ(libraryName(), path("model.geo002"));
    int count = -1;
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    EXPECT_EQ(count, 22);
    vdm_DataFunLibDataset(m_df, 1, m_remesh);
    EXPECT_EQ(m_lib->current, first);
    vdm_DataFunGetNumEntities(m_df, 1, &count);
    EXPECT_EQ(count, 4);
    // Operation 2 while a child is current returns to the root, and the child's current becomes
    // the root.
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    EXPECT_EQ(second->current, m_lib);
    vdm_DataFunLibDataset(m_df, 1, m_remesh);
    vdm_DataFunLibDataset(m_df, 3, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    // Back at the root, the directory is the root's own again.
    EXPECT_EQ(numDatasets(), rootDatasets);

    // A library dataset is not read; the failure is the current library's.
    float buffer[4];
    // The last REMESH dataset is a library dataset.
    vdm_DataFunReadDataset(m_df, m_remesh + 1, buffer);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_EnSightLibReadDataset", SYS_ERROR_OPERATION,
                 ("idst= " + std::to_string(m_remesh + 1) + " is a library dataset").c_str());
    // One past the root's last dataset.
    vdm_DataFunLibDataset(m_df, 1, rootDatasets);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_EnSightLibLibDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(rootDatasets)).c_str());
    // The error slot gives the first code of the root and its children, and clears them all.
    first->errorCode = SYS_ERROR_FILE;
    second->errorCode = SYS_ERROR_FORMAT;
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_EQ(first->errorCode, 0);
    EXPECT_EQ(second->errorCode, 0);

    // SetMode reaches every child, also when the mode is refused.
    vdm_DataFunSetMode(m_df, 1, 1);
    EXPECT_EQ(first->undefinedFill, 1);
    EXPECT_EQ(second->undefinedFill, 1);
    // The root and both children each refuse mode 3, which gives three reports.
    vdm_DataFunSetMode(m_df, 3, 0);
    EXPECT_EQ(reports().size(), 3u);
    for (const KitReport& r : reports()) {
        EXPECT_EQ(r.name, "vdm_EnSightLibSetMode");
        EXPECT_EQ(r.detail, "mode= 3");
    }
    clearReports();
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    // Close frees the children and their hash table.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->children, nullptr);
    EXPECT_EQ(m_lib->numChildren, 0);
}

TEST_F(EnSightLibraryTest, AppendedFilesFollowTheCaseDatasets)
{
    vdm_PlexFormat format;
    // Registers the test member format under VDM_PLEX_MEMORY, so Append can open member.test.
    KitTestLibMemberFormat(&format);
    vdm_PlexRegister(VDM_PLEX_MEMORY, &format);
    vdm_DataFunSetMode(m_df, 1, 1);
    openWithChildren();
    const int own = numDatasets();
    vdm_DataFunAppend(m_df, "member.test", VDM_PLEX_MEMORY);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    // Appended datasets start right after the case's own: plexBase equals the earlier count.
    EXPECT_EQ(m_lib->plexBase, own);
    EXPECT_EQ(numDatasets(), own + 2);
    EXPECT_EQ(datasetName(own), "D.N:5:1");
    float values[3] = {};
    // Reads the appended file's first dataset, whose third value is 3.
    vdm_DataFunReadDataset(m_df, own, values);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(values[2], 3.f);
    // A dataset that is no library cannot be entered.
    vdm_DataFunLibDataset(m_df, 1, own);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_EnSightLibLibDataset", SYS_ERROR_OPERATION, "Dataset is not library");
    // A format nothing registered leaves the directory as it was.
    vdm_DataFunAppend(m_df, "other.fil", 9);
    const int code = vdm_DataFunError(m_df);
    EXPECT_NE(code, 0);
    expectReport("vdm_EnSightLibAppend", code, "filename= other.fil");
    EXPECT_EQ(numDatasets(), own + 2);
    vdm_DataFunClose(m_df);
    // Close frees the multiplexer.
    EXPECT_EQ(m_lib->plex, nullptr);
    // Removes the registration, so it does not outlive this test.
    vdm_PlexRegister(VDM_PLEX_MEMORY, nullptr);
}

TEST_F(EnSightLibraryTest, WriteStatusKeepsTheBaseNameAndCloseWritesTheCase)
{
    vdm_DataFunSetStatus(m_df, VDM_ENSIGHTLIB_WRITE);
    // The folder name holds a '.', and the folder does not exist.
    vdm_DataFunOpen(m_df, 0, path("out.v1/result.case").c_str(), VDM_ENSIGHTLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    // The '.' is searched from the end of the whole path.
    EXPECT_STREQ(m_lib->baseName, path("out.v1/result").c_str());
    // Close writes the case file, which fails in the missing folder.
    vdm_DataFunClose(m_df);
    // The folder does not exist: the case file cannot be made, and the library is closed.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibClose", SYS_ERROR_FILE,
                 ("Unable to open case file= " + path("out.v1/result.case")).c_str());
    EXPECT_EQ(m_lib->openType, 0);

    // The same open in the existing folder succeeds.
    vdm_DataFunOpen(m_df, 0, path("result.case").c_str(), VDM_ENSIGHTLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunClose(m_df);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    // Nothing was written: the case holds only its FORMAT section.
    EXPECT_EQ(KitTestReadFile(path("result.case")), "FORMAT\ntype: ensight gold\n");
    // Another status only counts as open.
    vdm_DataFunSetStatus(m_df, 5);
    // Status 5 is neither read nor write. The open and the close still succeed.
    vdm_DataFunOpen(m_df, 0, path("x.case").c_str(), VDM_ENSIGHTLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->openType, VDM_ENSIGHTLIB_TYPE);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

TEST_F(EnSightLibraryTest, ElementNamesByTopology)
{
    // The table holds 34 names.
    EXPECT_EQ(m_lib->elemNames->count, 34);
    struct Row
    {
        // Shape, maxi, maxj, maxk and the ghost flag, with the keyword expected for them.
        int shape, maxi, maxj, maxk, ghost;
        const char* name;
    };
    const Row rows[] = {
        {0, 1, 0, 0, 0, "point"},   {1, 0, 0, 0, 0, "bar2"},     {1, 3, 0, 0, 0, "bar3"},
        {3, 2, 0, 0, 0, "quad4"},   {4, 3, 0, 0, 0, "tetra10"},  {5, 3, 0, 0, 1, "g_pyramid13"},
        {7, 0, 0, 0, 0, "hexa8"},   {7, 3, 0, 0, 1, "g_hexa20"}, {8, 5, 0, 0, 0, "nsided"},
        {9, 12, 0, 0, 1, "g_nfaced"}, {6, 3, 0, 0, 0, "penta15"},
    };
    for (const Row& r : rows)
        EXPECT_STREQ(vdm_EnSightLib_ElemName(m_lib, r.shape, r.maxi, r.maxj, r.maxk, r.ghost), r.name) << r.name;
    // No keyword has maxj 2 for shape 7, and a point needs maxi 1.
    EXPECT_EQ(vdm_EnSightLib_ElemName(m_lib, 7, 3, 2, 0, 0), nullptr);
    EXPECT_EQ(vdm_EnSightLib_ElemName(m_lib, 0, 0, 0, 0, 0), nullptr);
    // The key is shape · 2²⁸ + maxi · 65536 + maxj · 256 + maxk. For (7,3,0,0) that is 1879048192
    // + 196608 = 1879244800.
    EXPECT_EQ(vdm_EnSightLib_ElemKey(7, 3, 0, 0), 3 * 65536 + 7 * (1 << 28));
    EXPECT_EQ(vdm_EnSightLib_ElemKey(2, 3, 2, 1), 1 + 2 * 256 + 3 * 65536 + 2 * (1 << 28));
    // Shape 8 gives -2 and shape 9 gives -1 here, with maxi 7. 8 · 2²⁸ would already be 2³¹,
    // beyond an int.
    EXPECT_EQ(vdm_EnSightLib_ElemKey(8, 7, 0, 0), -2);
    EXPECT_EQ(vdm_EnSightLib_ElemKey(9, 7, 0, 0), -1);
}

TEST_F(EnSightLibraryTest, AllocationFailuresLeaveNothingBehind)
{
    // Adds variables, including a complex one, and a file set, so the open allocates for them too.
    ASSERT_TRUE(write("test.case", std::string(kCase) +
                                       "VARIABLE\nscalar per node: 1 p p.***\ncomplex vector per element: c r i 1\n"
                                       "FILE\nfile set: 1\nfilename index: 1\nnumber of steps: 3\n"));
    const std::string p = path("test.case");
    // The body returns early when Begin fails. It makes a child and its remesh entry only when the
    // open left the library open, and it ends the library whenever Begin succeeded.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_EnSightLib* lib = vdm_EnSightLibBegin();
        if (!lib)
            return;
        vdm_EnSightLibOpen(lib, 0, p.c_str(), VDM_ENSIGHTLIB_TYPE);
        if (lib->openType != 0 && vdm_EnSightLib_NewChild(lib, "g", 7))
            vdm_EnSightLib_DefRemesh(lib);
        vdm_EnSightLibEnd(lib);
    }));
    // Clears the reports of the refused allocations.
    clearReports();
}

} // namespace

} // namespace en_sight_library_test
