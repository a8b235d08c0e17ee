// The OpenFOAM library object: construction, the operations and their errors, open and
// close, the number of domains, the output directory, remesh sub-libraries and ownership.
#include "kit/formats/openfoam/tests/OpenFOAMLibFixture.h"

#include <cstring>
#include <filesystem>
#include <functional>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"

namespace open_foam_library_test {

namespace {

class OpenFOAMLibraryTest : public OpenFOAMLibFixture
{
protected:
    // The base fixture gets the prefix "foamlib_"; m_lib, m_df and m_dir, used throughout, come
    // from the base.
    OpenFOAMLibraryTest() : OpenFOAMLibFixture("foamlib_") {}

    void SetUp() override
    {
        // The base SetUp runs first so that m_dir and the library exist before files are written.
        // If an ASSERT fails here, SetUp stops and the test body is skipped. The default mesh
        // written here is later counted as 8 nodes and one element.
        OpenFOAMLibFixture::SetUp();
        ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
        ASSERT_TRUE(writeField("0/p"));
        ASSERT_TRUE(writeMesh());
    }
};

TEST_F(OpenFOAMLibraryTest, ConstructionFillsTheResultNamesAndDefaults)
{
    // Each expected entry of the result-name dictionary with its integer value; together they
    // cover all seven entries that the count check requires.
    const struct
    {
        const char* name;
        int value;
    } names[] = {{"U", 5}, {"p", 20}, {"T", 16}, {"points", 1}, {"origId", 37}, {"rho", 9}, {"positions", 1}};
    int count = 0;
    // The count proves the dictionary holds these seven names and no others, so a name added in
    // construction must be added to the table too.
    vsy_IntDictCount(m_lib->resultnames, &count);
    EXPECT_EQ(count, 7);
    for (const auto& n : names) {
        int value = 0;
        vsy_IntDictLookup(m_lib->resultnames, n.name, &value);
        EXPECT_EQ(value, n.value) << n.name;
    }
    // Before any open the library is closed (opentype 0) and current points at itself. Every slot
    // therefore acts on the top library until a remesh sub-library is entered.
    EXPECT_EQ(m_lib->status, 1);
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->phase, 0);
    EXPECT_EQ(m_lib->labelwidth, -1);
    EXPECT_EQ(m_lib->current, m_lib);
    EXPECT_NE(m_lib->patchmatcher, nullptr);

    // SetOptions replaces the flags rather than adding to them. The second call, with 0x10000
    // alone, turns doublecoords off while boundaryfaces stays on, and options then holds exactly
    // 0x10000.
    vdm_OpenFOAMLibSetOptions(m_lib, 0x10 | 0x2 | 0x10000 | 0x800000 | 0x1);
    EXPECT_EQ(m_lib->doublecoords, 1u);
    EXPECT_EQ(m_lib->doubleresults, 1u);
    EXPECT_EQ(m_lib->boundaryfaces, 1u);
    EXPECT_EQ(m_lib->procapart, 1u);
    vdm_OpenFOAMLibSetOptions(m_lib, 0x10000);
    EXPECT_EQ(m_lib->doublecoords, 0u);
    EXPECT_EQ(m_lib->boundaryfaces, 1u);
    EXPECT_EQ(m_lib->options, 0x10000u);
    // Neither construction nor setting options may leave a report behind.
    expectNoReport();
}

TEST_F(OpenFOAMLibraryTest, OperationsRefuseWhatTheyCannotDo)
{
    // Each case names a call on the closed library, the function expected in its report, the error
    // code and the detail text.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* name;
        int code;
        const char* detail;
    };
    // value, text and buffer only receive output; the lambdas capture them by reference and their
    // contents are never checked.
    int value = 0;
    char text[VDM_OPENFOAMLIB_CURFILE];
    float buffer[4];
    const std::vector<Case> cases = {
        {"mode", [&] { vdm_DataFunSetMode(m_df, 3, 1); }, "vdm_OpenFOAMLibSetMode", SYS_ERROR_ENUM, "mode= 3"},
        {"status value", [&] { vdm_DataFunSetStatus(m_df, 3); }, "vdm_OpenFOAMLibSetStatus", SYS_ERROR_VALUE,
         "status= 3"},
        {"close", [&] { vdm_DataFunClose(m_df); }, "vdm_OpenFOAMLibClose", SYS_ERROR_OPERATION, "Library not open"},
        {"entities", [&] { vdm_DataFunGetNumEntities(m_df, 2, &value); }, "vdm_OpenFOAMLibGetNumEntities",
         SYS_ERROR_ENUM, "entitytype= 2"},
        {"integer", [&] { vdm_DataFunGetInteger(m_df, 2, &value); }, "vdm_OpenFOAMLibGetInteger", SYS_ERROR_ENUM,
         "type= 2"},
        {"string", [&] { vdm_DataFunGetString(m_df, 1, text); }, "vdm_OpenFOAMLibGetString", SYS_ERROR_ENUM,
         "type= 1"},
        {"oper", [&] { vdm_DataFunLibDataset(m_df, 9, 0); }, "vdm_OpenFOAMLibLibDataset", SYS_ERROR_ENUM, "oper= 9"},
        {"read closed", [&] { vdm_DataFunReadDataset(m_df, 0, buffer); }, "vdm_OpenFOAMLibReadDataset",
         SYS_ERROR_OPERATION, "Library not open"},
        {"type", [&] { vdm_DataFunOpen(m_df, 0, (m_dir + "/system/controlDict").c_str(), 9); },
         "vdm_OpenFOAMLibOpen", SYS_ERROR_OPERATION, "Write unsupported"},
    };
    // Error is read right after each call, so a call that sets no error shows up as a code
    // mismatch. SCOPED_TRACE adds the case's name to any failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(vdm_DataFunError(m_df), c.code);
        expectReport(c.name, c.code, c.detail);
    }
    // None of the refused calls, the open of type 9 included, leaves the library open.
    EXPECT_EQ(m_lib->opentype, 0);
    // Write is refused for status 2 as well.
    vdm_DataFunSetStatus(m_df, 2);
    // Type 41 is refused in write status too, while the output-directory test shows type 40
    // accepted with status 2.
    vdm_DataFunOpen(m_df, 0, m_dir.c_str(), 41);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_OPERATION, "Write unsupported");
}

TEST_F(OpenFOAMLibraryTest, OpenScansAndCloseFreesTheCase)
{
    // openCase returns the open's error code: 0 on success, and SYS_ERROR_OPERATION for the second
    // open below.
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    int value = -1;
    // Integer type 1 is the phase; after a successful open it is READY.
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_OPENFOAMLIB_PHASE_READY);
    // The buffer starts as "x" so the check proves that GetString writes the empty string rather
    // than leaving the buffer alone.
    char text[VDM_OPENFOAMLIB_CURFILE] = "x";
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "");
    vdm_DataFunGetNumEntities(m_df, 1, &value);
    // 8 nodes (entity type 1) and one element (entity type 4): the mesh SetUp wrote.
    EXPECT_EQ(value, 8);
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    EXPECT_EQ(value, 1);
    int count = -1;
    vdm_DataFunGetNumDatasets(m_df, &count);
    EXPECT_GT(count, 0);
    // The dataset X.N exists after open; the remesh test uses it as a dataset that is not a
    // library.
    EXPECT_GE(datasetIndex("X.N"), 0);
    EXPECT_EQ(m_lib->casedir, m_dir);
    // Without processor directories numprocessors stays 0.
    EXPECT_EQ(m_lib->numprocessors, 0);
    // The case's file list holds 0/p exactly once.
    EXPECT_EQ(files().count("0/p"), 1u);
    // The global property: the program, the format code and the controlDict's version.
    char program[VIS_GPROP_TEXT], version[VIS_GPROP_TEXT];
    vis_GPropValueString(m_lib->gprop, 5, program);
    vis_GPropValueString(m_lib->gprop, 6, version);
    vis_GPropValueInteger(m_lib->gprop, 2, &value);
    EXPECT_STREQ(program, "OpenFOAM");
    EXPECT_STREQ(version, "2.000000");
    EXPECT_EQ(value, 40);

    // Open twice, and SetStatus while open.
    EXPECT_EQ(openCase(), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_OPERATION, "Library already open");
    // SetStatus is refused while open, even for status 2, which the closed library accepts.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibSetStatus", SYS_ERROR_OPERATION, "status= 2");

    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    // Close clears opentype and the file list, which lets the second open below succeed.
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->files, nullptr);
    // The record opens again.
    EXPECT_EQ(openCase(), 0);
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMLibraryTest, NumDomainsCountsProcessorDirectories)
{
    int count = 0;
    // NumDomains works on the closed library from the controlDict path and type 40; with no
    // processor directories it counts one domain.
    vdm_OpenFOAMLibNumDomains(m_lib, (m_dir + "/system/controlDict").c_str(), 40, &count);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(count, 1);
    // Writing processorN/0/p for N from 0 to 3 creates four processor directories, so the next
    // count is 4.
    for (int p = 0; p < 4; ++p)
        ASSERT_TRUE(writeField("processor" + std::to_string(p) + "/0/p"));
    vdm_OpenFOAMLibNumDomains(m_lib, (m_dir + "/system/controlDict").c_str(), 40, &count);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(count, 4);
    // The library is closed again, and the interface slot counts the same case.
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->files, nullptr);
    count = 0;
    // The interface slot, given a null path and type 0, still yields 4.
    vdm_DataFunNumDomains(m_df, 0, 0, &count);
    EXPECT_EQ(count, 4);
    // A case that does not open gives no count.
    count = -5;
    // The failed call sets SYS_ERROR_FILE and leaves count at its -5, so the error must be checked
    // before the count is used.
    vdm_OpenFOAMLibNumDomains(m_lib, (m_dir + "/none/system/controlDict").c_str(), 40, &count);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_EQ(count, -5);
    // The failure's report is discarded unchecked; expectNoReport then confirms nothing else
    // remains.
    clearReports();
    expectNoReport();
}

TEST_F(OpenFOAMLibraryTest, WriteStatusPreparesTheOutputDirectory)
{
    // With status 2, opening type 40 on a path that does not exist creates that directory.
    vdm_DataFunSetStatus(m_df, 2);
    const std::string out = m_dir + "/output";
    vdm_DataFunOpen(m_df, 0, out.c_str(), 40);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_EQ(m_lib->opentype, 40);
    // The open in write status also sets up a connect object.
    EXPECT_NE(m_lib->connect, nullptr);
    vdm_DataFunClose(m_df);
    // An existing directory, and a directory that cannot be made (below a file).
    vdm_DataFunOpen(m_df, 0, out.c_str(), 40);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunClose(m_df);
    // 0/p is a file, so no directory can be made below it: the open fails with SYS_ERROR_FILE and
    // the library stays closed.
    const std::string bad = m_dir + "/0/p/sub";
    vdm_DataFunOpen(m_df, 0, bad.c_str(), 40);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_FILE,
                 ("Directory= " + bad + " does not exist and cannot be created").c_str());
    EXPECT_EQ(m_lib->opentype, 0);
}

TEST_F(OpenFOAMLibraryTest, RemeshSubLibrariesAreEnteredAndLeft)
{
    // Complete meshes at times 0.5 and 1.5 (after the first time, 0): two remesh libraries.
    ASSERT_TRUE(writeMesh("0.5/polyMesh", false, 2));
    ASSERT_TRUE(writeMesh("1.5/polyMesh", false, 3));
    ASSERT_TRUE(writeField("1.5/p"));
    ASSERT_EQ(openCase(), 0);
    // numremesh is 2, one for each later time with a complete mesh.
    ASSERT_EQ(m_lib->numremesh, 2);
    int count = 0;
    vdm_DataFunGetNumDatasets(m_df, &count);
    const int first = datasetIndex("REMESH.L:1");
    const int second = datasetIndex("REMESH.L:2");
    // The library datasets come last in the list, in time order: REMESH.L:1 is next to last and
    // REMESH.L:2 last.
    ASSERT_EQ(first, count - 2);
    ASSERT_EQ(second, count - 1);
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = -1;
    vdm_DataFunInqDataset(m_df, second, name, &length, &rows, &columns, &datatype);
    // A library dataset has no data type; reading one is refused below.
    EXPECT_EQ(datatype, SYS_NODATATYPE);
    vdm_Dataset* remesh = nullptr;
    vdm_LibraryGetDataset(m_lib->library, first, &remesh);
    int position = 0;
    // Integer 1 of the dataset is its time's 1-based position: with times 0, 0.5 and 1.5, time 0.5
    // is 2.
    vdm_DatasetGetInt(remesh, 1, &position);
    EXPECT_EQ(position, 2); // times 0, 0.5, 1.5
    // Attribute 0 holds the dataset's time as a float at the start of the value. The buffer is
    // aligned and zeroed, and memcpy copies the bytes out without a pointer cast.
    alignas(8) char att[VDM_ATTRIBUTE_VALUE] = {};
    vdm_DataFunGetAttValue(m_df, first, 0, att);
    float time = 0;
    std::memcpy(&time, att, sizeof time);
    EXPECT_FLOAT_EQ(time, 0.5f);
    const int model = datasetIndex("X.N");
    ASSERT_GE(model, 0);

    // Reading a library dataset, entering a model dataset or one beyond the list.
    float values[64];
    // ReadDataset refuses library datasets and indices at or past the end; count itself is the
    // first index past the end.
    vdm_DataFunReadDataset(m_df, first, values);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_OPERATION,
                 ("idst= " + std::to_string(first) + " is a library dataset").c_str());
    vdm_DataFunReadDataset(m_df, count, values);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(count)).c_str());
    // Entering (operation 1) needs a library dataset, so the model dataset X.N and an index past
    // the end are both refused.
    vdm_DataFunLibDataset(m_df, 1, model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibLibDataset", SYS_ERROR_OPERATION, "Dataset is not library");
    vdm_DataFunLibDataset(m_df, 1, count);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_OpenFOAMLibLibDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(count)).c_str());

    // Leaving at the top changes nothing.
    vdm_DataFunLibDataset(m_df, 2, 0);
    // Leaving with operation 2 while at the top keeps current on the top library.
    EXPECT_EQ(m_lib->current, m_lib);

    // Entering: the slots act on the sub-library, whose model is the mesh of its time.
    vdm_DataFunLibDataset(m_df, 1, second);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    // Entering makes current the sub-library, whose parent is the top and which shares the top's
    // file list.
    vdm_OpenFOAMLib* sub = m_lib->current;
    ASSERT_NE(sub, m_lib);
    EXPECT_EQ(sub->parent, m_lib);
    EXPECT_EQ(sub->files, m_lib->files);
    int value = 0;
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    // 3 elements: the mesh written at 1.5/polyMesh.
    EXPECT_EQ(value, 3);
    const int subcount = datasetIndex("REMESH.L:1");
    // The sub-library lists no remesh datasets of its own.
    EXPECT_EQ(subcount, -1);
    EXPECT_GE(datasetIndex("PRES.E:2"), 0) << "the field of time 1.5";
    EXPECT_EQ(datasetIndex("PRES.E"), -1) << "the field of time 0 is the top library's";
    int phase = 0;
    // The sub-library's phase is READY as soon as it is entered.
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_OPENFOAMLIB_PHASE_READY);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    // GetLibrary hands out the library of the current sub-library, not the top's.
    EXPECT_EQ(library, sub->library);
    // SetMode reaches the sub-libraries; their errors come out of the top.
    vdm_DataFunSetMode(m_df, 1, 1);
    EXPECT_EQ(sub->fillundefined, 1u);
    // An error set directly on the sub-library comes out through the top's Error, and reading it
    // clears the sub-library's code.
    sub->ierr = SYS_ERROR_FORMAT;
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
    EXPECT_EQ(sub->ierr, 0);

    // Back to the top (3), in again (the model is built again), and out (2).
    vdm_DataFunLibDataset(m_df, 3, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    vdm_DataFunLibDataset(m_df, 1, second);
    ASSERT_EQ(m_lib->current, sub);
    // The model is built again on re-entry and again has the 3 elements of time 1.5.
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(sub->files, m_lib->files); // still shared after a leave
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    // Entering the other library dataset gives a different sub-library, with the 2 elements of
    // time 0.5.
    vdm_DataFunLibDataset(m_df, 1, first);
    EXPECT_NE(m_lib->current, m_lib);
    EXPECT_NE(m_lib->current, sub);
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    EXPECT_EQ(value, 2);
    vdm_DataFunLibDataset(m_df, 2, 0);
    EXPECT_EQ(m_lib->current, m_lib);
    vdm_DataFunGetNumEntities(m_df, 4, &value);
    // Once back at the top, the top's own model of one element is current again.
    EXPECT_EQ(value, 1);
    int again = 0;
    vdm_DataFunGetNumDatasets(m_df, &again);
    // Entering and leaving add nothing to the top's dataset list.
    EXPECT_EQ(again, count);
    expectNoReport();
    vdm_DataFunClose(m_df);
}

// With mode 2 set to 1 before the open, the connect object handed out by GetObject stays valid
// after Close. The caller then owns it and ends it with vis_ConnectEnd.
TEST_F(OpenFOAMLibraryTest, KeptConnectivityOutlivesClose)
{
    vdm_DataFunSetMode(m_df, 2, 1);
    ASSERT_EQ(openCase(), 0);
    vis_Connect* connect = nullptr;
    vdm_DataFunGetObject(m_df, &connect);
    ASSERT_NE(connect, nullptr);
    vdm_DataFunClose(m_df);
    int nodes = -1, elems = -1;
    vis_ConnectInq(connect, &nodes, &elems);
    // After Close the connect still holds the 8 nodes and one element of the default mesh.
    EXPECT_EQ(nodes, 8);
    EXPECT_EQ(elems, 1);
    vis_ConnectEnd(connect);
}

TEST_F(OpenFOAMLibraryTest, AllocationFailuresFailTheOpenAndLeaveNoBlock)
{
    // The region list makes the open read regionProperties too, so its allocations are also made
    // to fail in turn.
    ASSERT_TRUE(write("constant/regionProperties", foamtest::Header("dictionary", "regionProperties") +
                                                       "regions (fluid (air) solid (wall));\n"));
    // The fixture's library is ended and nulled so that each run below builds and ends its own.
    vdm_OpenFOAMLibEnd(m_lib);
    m_lib = nullptr;
    // The block runs under forEachAllocationFailure, which must report success. Begin may return
    // null, and the run then just returns. Close is called only when the open got as far as
    // setting opentype; End is always called.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
        if (!lib)
            return;
        vdm_OpenFOAMLibOpen(lib, 0, (m_dir + "/system/controlDict").c_str(), 40);
        if (lib->opentype != 0)
            vdm_OpenFOAMLibClose(lib);
        vdm_OpenFOAMLibEnd(lib);
    }));
    // Reports left by the failed opens are discarded.
    clearReports();
    // A fresh library is made and bound to m_df so the fixture again has a working pair.
    m_lib = vdm_OpenFOAMLibBegin();
    vdm_OpenFOAMLibDataFun(m_lib, m_df);
}

} // namespace

} // namespace open_foam_library_test
