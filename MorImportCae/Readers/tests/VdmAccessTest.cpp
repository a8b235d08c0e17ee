// The kit access object and the dataset handle against the kit's test format library.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace vdm_access_test {

namespace {

// Fixture in which every test gets a fresh test library from SetUp. The access object is created
// lazily by make() or open(). TearDown destroys it before ending the library, and fresh() repeats
// that same order in the middle of a test.
class VdmAccessTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lib = KitTestLibBegin();
    }
    void TearDown() override
    {
        // Resetting the access object first means it no longer exists when KitTestLibEnd releases
        // the library it was installed into.
        access.reset();
        KitTestLibEnd(lib);
        KitTest::TearDown();
    }

    // A fresh access object with the test library installed.
    VdmAccess& make()
    {
        // Replaces any earlier access object. Its data function is then handed to the test
        // library, so opens and appends through this object reach the test library's callbacks.
        access = std::make_unique<VdmAccess>();
        KitTestLibDataFun(lib, access->dataFun());
        return *access;
    }
    // A new library and access object (the library of a failed open may stay open).
    void fresh()
    {
        // Same order as TearDown: the access object goes before its library, and then both are
        // recreated.
        access.reset();
        KitTestLibEnd(lib);
        lib = KitTestLibBegin();
        make();
    }
    // Opens with the builder; the log output in `log`.
    bool open(const std::function<void(KitTestLib*)>& build, const std::string& path = "model.test", int type = 99)
    {
        // The builder is kept on the library and runs inside the open, so whatever it publishes is
        // what the open finds. A null builder opens a library with no datasets.
        lib->build = build;
        // An object destroyed by a test (access.reset()) is recreated here, so open() always has a
        // target.
        if (!access)
            make();
        // Only the open's own output is captured, so tests can demand an empty log (EXPECT_EQ(log,
        // "")) or look for exact lines.
        testing::internal::CaptureStdout();
        const bool ok = access->open(type, path);
        log = testing::internal::GetCapturedStdout();
        return ok;
    }

    // Created in SetUp, replaced by fresh(), ended in TearDown.
    KitTestLib* lib = nullptr;
    // Null until make() or open(); several tests reset it to start over on the same library.
    std::unique_ptr<VdmAccess> access;
    // Standard output of the last open() call, or of a capture a test made itself.
    std::string log;
};

// Publishes a float dataset with no values given (null data). Tests that only need names and sizes
// use it.
vdm_Dataset* Publish(KitTestLib* l, const char* name, int rows = 1, int columns = 1)
{
    return KitTestLibPublish(l, name, rows, columns, SYS_FLOAT, nullptr);
}

TEST_F(VdmAccessTest, OpenAppendAndClose)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        KitTestLibAddText(Publish(l, "D.N:3"), "DataType", "Vector");
        // Three rows by two columns, a shape the later vector reads also use.
        Publish(l, "X.N", 3, 2);
    }));
    EXPECT_TRUE(access->isOpen());
    EXPECT_EQ(log, "");
    // The open passes domain 0 and the type given to open() (default 99) through to the library.
    EXPECT_EQ(lib->domain, 0);
    EXPECT_EQ(lib->type, 99);
    ASSERT_NE(access->library(), nullptr);
    EXPECT_STREQ(access->library()->name, "model.test");
    EXPECT_EQ(access->numDatasets(), 2);

    // Appended files are handed to the library with the format code of the reader that
    // recognised them; OUTPUT2 and CGNS files are numbered after the existing datasets.
    lib->append = [](KitTestLib* l, const char* file, int type) { Publish(l, "D.N:4"); };
    // Registry id 1002 is accepted. The append lambda publishes D.N:4, so the count goes from 2 to
    // 3, while the library's type still reads the 99 of the open.
    EXPECT_TRUE(access->append(1002, "more.fil"));
    EXPECT_EQ(lib->type, 99);
    EXPECT_EQ(access->numDatasets(), 3);
    // The registry id passed to append and the four values the library is expected to receive from
    // that append.
    struct AppendCase
    {
        int registryId;
        int params[4];
    };
    for (const AppendCase& c : {AppendCase{1001, {1, 4, 1, 0}}, AppendCase{1013, {1, 4, 0, 0}}}) {
        // Each round presets all four values to -7, so every entry compared afterwards must have
        // been written by that very append. Id 1001 yields {1,4,1,0} and 1013 yields {1,4,0,0};
        // they differ only in the third value.
        lib->params[0] = lib->params[1] = lib->params[2] = lib->params[3] = -7;
        EXPECT_TRUE(access->append(c.registryId, "next"));
        EXPECT_EQ(std::vector<int>(lib->params, lib->params + 4), std::vector<int>(c.params, c.params + 4));
    }
    // File names are recorded in append order, one entry per accepted append, including the two
    // appends of "next".
    EXPECT_EQ(lib->appended, std::vector<std::string>({"more.fil", "next", "next"}));

    // A reader whose files cannot be appended: refused without calling the kit.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(access->append(1005, "x.dat"));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unknown interface type"), std::string::npos) << log;
    // Still 3 entries: the refused 1005 append added none.
    EXPECT_EQ(lib->appended.size(), 3u);

    // A kit error fails the append; its text is logged and kept.
    lib->append = [](KitTestLib* l, const char* file, int type) {
        // The failure is signalled twice, through the library's ierr and through a report to the
        // kit's error handler. The text checked below comes from the report.
        l->ierr = SYS_ERROR_FILE;
        vsy_ErrorReport("KitTestLibAppend", SYS_ERROR_FILE, "Results do not match the model");
    };
    testing::internal::CaptureStdout();
    EXPECT_FALSE(access->append(1003, "bad.rst"));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Results do not match the model"), std::string::npos) << log;
    EXPECT_EQ(access->lastKitError(), "Results do not match the model");
    // The append consumed the pending report, so nothing is left for the next caller.
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));

    EXPECT_TRUE(access->close());
    EXPECT_FALSE(access->isOpen());
    EXPECT_FALSE(lib->open);
    EXPECT_EQ(access->library(), nullptr);
    EXPECT_EQ(access->datasetIndex("X.N"), -1);
    // A second close on a closed object still returns true.
    EXPECT_TRUE(access->close());
    testing::internal::CaptureStdout();
    // An append after close fails. Its output is captured only to keep it off the console.
    EXPECT_FALSE(access->append(1002, "late.fil"));
    testing::internal::GetCapturedStdout();

    // The reader may install the library again and reopen.
    KitTestLibDataFun(lib, access->dataFun());
    EXPECT_TRUE(open([](KitTestLib* l) { Publish(l, "X.N", 3, 1); }));
    // The reopened object counts only the new builder's single dataset, not the three of the
    // earlier open.
    EXPECT_EQ(access->numDatasets(), 1);
}

// With type 40, the library is given system/controlDict in the marker file's folder. The folder is
// everything up to the last '/'. Without a '/' (a backslash path or a bare name), the relative
// "system/controlDict" is used. Any other type keeps the marker path as given.
TEST_F(VdmAccessTest, OpenFoamCasesOpenTheControlDictionary)
{
    const struct
    {
        const char* marker;
        const char* opened;
    } cases[] = {
        // The folder as the system gives it: on Linux a backslash or a double quote is part of
        // a name, and only '/' separates folders.
        {"/home/u/\"my case\"/a.foam", "/home/u/\"my case\"/system/controlDict"},
        {"/runs/a\\b/c.foam", "/runs/a\\b/system/controlDict"},
        {"C:\\run\\case.foam", "system/controlDict"},
        {"pipe.foam", "system/controlDict"},
    };
    for (const auto& c : cases) {
        // No builder: the library opens without datasets; only the name handed to it matters here.
        ASSERT_TRUE(open(nullptr, c.marker, 40)) << c.marker;
        EXPECT_TRUE(access->isOpenFoam());
        EXPECT_STREQ(access->library()->name, c.opened);
        EXPECT_EQ(lib->type, 40);
        // Each round closes and installs the data function again before the next open, as the
        // first test does before reopening.
        access->close();
        KitTestLibDataFun(lib, access->dataFun());
    }
    ASSERT_TRUE(open(nullptr, "C:\\run\\case.foam", 9));
    EXPECT_FALSE(access->isOpenFoam());
    EXPECT_STREQ(access->library()->name, "C:\\run\\case.foam");
}

// Shows which reported kit texts fail an open. "Zero length dataset" is tolerated in either letter
// case and is not logged. The same words followed by '!' fail the open even though ierr stays 0,
// so only the exact text is tolerated. The last case fails without its text reaching the log.
TEST_F(VdmAccessTest, KitErrorsOfAnOpen)
{
    const struct
    {
        const char* text;
        // 0 reports the text with SYS_ERROR_OPERATION but leaves the library's ierr at 0.
        int code;      // set as the library's failure, 0: reported only
        bool opens;
        bool logged;
    } cases[] = {
        {"Zero length dataset", 0, true, false},
        {"ZERO LENGTH DATASET", SYS_ERROR_OPERATION, true, false},
        {"zero length dataset!", 0, false, true},
        {"Unexpected end of file", SYS_ERROR_FILE, false, true},
        {"OdbError: The database is from a previous release of Abaqus. Upgrade it.", SYS_ERROR_FILE, false, false},
    };
    for (const auto& c : cases) {
        fresh();
        const bool ok = open([&c](KitTestLib* l) {
            Publish(l, "X.N", 3, 1);
            vsy_ErrorReport("KitTestLibOpen", c.code ? c.code : SYS_ERROR_OPERATION, c.text);
            // Cleared after the report, so the library itself fails only in cases with a code that
            // are expected not to open.
            l->ierr = 0;
            if (c.code && !c.opens)
                l->ierr = c.code;
        });
        EXPECT_EQ(ok, c.opens) << c.text;
        EXPECT_EQ(access->isOpen(), c.opens) << c.text;
        EXPECT_EQ(log.find(c.text) != std::string::npos, c.logged) << c.text << ": " << log;
        // After every open, successful or not, no kit error is left pending in the access object
        // or in its data function.
        EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
        EXPECT_EQ(vdm_DataFunError(access->dataFun()), 0) << c.text;
    }

    // A dataset the library refuses for its zero length does not fail the open.
    fresh();
    EXPECT_TRUE(open([](KitTestLib* l) {
        // Zero rows and zero columns: this dataset is not counted, so only X.N remains and
        // numDatasets() is 1.
        KitTestLibPublish(l, "S.E:1", 0, 0, SYS_FLOAT, nullptr);
        Publish(l, "X.N", 3, 1);
    }));
    EXPECT_EQ(access->numDatasets(), 1);

    // A library that fails without reporting still fails the open.
    fresh();
    // The library sets ierr without any report. The log line still gives the numeric code.
    EXPECT_FALSE(open([](KitTestLib* l) { l->ierr = SYS_ERROR_FILE; }));
    EXPECT_NE(log.find("kit error code 6"), std::string::npos) << log;
}

// Shows that the first live access object installs kitErrorCallback as the process's handler. Only
// the last report stays pending, and reading it clears it. After the last access object is
// destroyed, the earlier handler returns and an error still pending is dropped.
TEST_F(VdmAccessTest, TheErrorHandlerIsProcessWideAndRestored)
{
    vsy_ErrorHandler before = vsy_ErrorGetHandler();
    ASSERT_NE(before, &VdmAccess::kitErrorCallback);
    auto first = std::make_unique<VdmAccess>();
    EXPECT_EQ(vsy_ErrorGetHandler(), &VdmAccess::kitErrorCallback);
    // A second object does not install the handler again; they share it.
    auto second = std::make_unique<VdmAccess>();

    std::string text = "old";
    // With nothing pending, the text argument is left as it was ("old").
    EXPECT_FALSE(VdmAccess::kitErrorPending(&text));
    EXPECT_EQ(text, "old");
    vsy_ErrorReport("vdm_X", SYS_ERROR_VALUE, "first");
    // "last" replaces "first": only one report is kept.
    vsy_ErrorReport("vdm_X", SYS_ERROR_VALUE, "last");
    EXPECT_TRUE(VdmAccess::kitErrorPending(&text));
    EXPECT_EQ(text, "last");
    EXPECT_FALSE(VdmAccess::kitErrorPending(&text));
    // A report with null function and null text still counts as pending, with empty text.
    vsy_ErrorReport(nullptr, SYS_ERROR_VALUE, nullptr);
    EXPECT_TRUE(VdmAccess::kitErrorPending(&text));
    EXPECT_EQ(text, "");

    // The handler stays while any access object lives, then the previous one returns.
    first.reset();
    EXPECT_EQ(vsy_ErrorGetHandler(), &VdmAccess::kitErrorCallback);
    vsy_ErrorReport("vdm_X", SYS_ERROR_VALUE, "left pending");
    second.reset();
    EXPECT_EQ(vsy_ErrorGetHandler(), before);
    // "left pending" did not survive the destruction of the last access object.
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
    vsy_ErrorReport("vdm_X", SYS_ERROR_VALUE, "to the fixture");
    // With the previous handler back, the report reaches the fixture's own checks.
    expectReport("vdm_X", SYS_ERROR_VALUE, "to the fixture");
}

// Reports of code 0 are no errors: after an error they say where it happened and join
// its text; on their own they are warnings that leave nothing pending, shown on the console
// whatever the log level (they tell what the output lacks), the first 50 of an open.
TEST_F(VdmAccessTest, ReportsOfNoErrorJoinTheErrorOrWarn)
{
    // Only the access object is created, without an open, so its handler is installed. The lone
    // code-0 report below is then printed at once as a tab-indented WARNING line.
    make();
    testing::internal::CaptureStdout();
    vsy_ErrorReport("vdm_X", 0, "2 node(s) referenced but not defined");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\tWARNING : 2 node(s) referenced but not defined\n");
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
    ASSERT_TRUE(open([](KitTestLib* l) {
        Publish(l, "X.N", 3, 1);
        // Sixty warnings during one open: numbers 1 to 50 are printed, then one line saying more
        // are hidden, and 51 to 60 never appear.
        for (int k = 1; k <= 60; ++k)
            vsy_ErrorReport("KitTestLibOpen", 0, ("Element type not supported, element= " + std::to_string(k)).c_str());
    }));
    EXPECT_NE(log.find("\tWARNING : Element type not supported, element= 50\n"
                       "\tWARNING : further warnings of the reader are not shown\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("element= 51"), std::string::npos) << log;

    std::string text;
    // An error followed by two code-0 reports with null function: the pending text is the three
    // texts joined with newlines, error first.
    vsy_ErrorReport("vdm_X", SYS_ERROR_VALUE, "Improper value, keyword= NGEN");
    vsy_ErrorReport(nullptr, 0, "filename:deck.inp, line:3");
    vsy_ErrorReport(nullptr, 0, "card image:1, 9, -1");
    EXPECT_TRUE(VdmAccess::kitErrorPending(&text));
    EXPECT_EQ(text, "Improper value, keyword= NGEN\nfilename:deck.inp, line:3\ncard image:1, 9, -1");
    // This error has empty text. The earlier error was consumed by the previous kitErrorPending
    // call, so the pending text is only the location line that follows.
    vsy_ErrorReport("vdm_X", SYS_ERROR_FORMAT, "");
    vsy_ErrorReport(nullptr, 0, "filename:deck.inp, line:1");
    EXPECT_TRUE(VdmAccess::kitErrorPending(&text));
    EXPECT_EQ(text, "filename:deck.inp, line:1") << "an error without text is told by where it happened";
}

// A library's error that names the file alone ("filename= X") gets the reason before it: what
// the system says of the file, else what the kit's code means.
TEST_F(VdmAccessTest, AnErrorThatNamesTheFileAloneGetsItsReason)
{
    // A scratch directory holding one real file. A missing path and the directory itself get the
    // system's reason; the real file gets a reason derived from the kit code.
    const std::string dir = KitTestDirectory("vdm_access_bare_filename");
    const std::string present = dir + "/present.test";
    // One byte of content, so the file exists and is readable and only the reported code differs
    // between its cases.
    ASSERT_TRUE(KitTestWriteFile(present, "x"));
    const struct
    {
        std::string path;
        int code;
        std::string line;
    } cases[] = {
        {dir + "/missing.test", SYS_ERROR_FILE, "ERROR: Cannot read the file: no such file or directory, filename= " + dir + "/missing.test"},
        {dir, SYS_ERROR_FILE, "ERROR: Cannot read the file: is a directory, filename= " + dir},
        {present, SYS_ERROR_FORMAT, "ERROR: The file is not a valid file of its format, filename= " + present},
        {present, SYS_ERROR_FILE, "ERROR: The file cannot be read, filename= " + present},
        {present, SYS_ERROR_OPERATION, "ERROR: The file cannot be read (reader kit error 8), filename= " + present},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        fresh();
        // Copied into the builder by value, because the lambda is stored on the library and runs
        // later, inside open().
        const int code = c.code;
        const std::string name = "filename= " + c.path;
        EXPECT_FALSE(open(
            [code, name](KitTestLib* l) {
                vsy_ErrorReport("KitTestLibOpen", code, name.c_str());
                l->ierr = code;
            },
            c.path));
        // The expected line is matched with its newline, so nothing may follow the file name on
        // that line.
        EXPECT_NE(log.find(c.line + "\n"), std::string::npos) << log;
    }
}

TEST_F(VdmAccessTest, DatasetsByNameAndPattern)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        Publish(l, "D.N:1");
        Publish(l, "D.N:2");
        Publish(l, "S.EL:1");
        Publish(l, "X.N", 3, 2);
        // Index 4. Because D.N:1 is carried at 0 and 4, a lookup by that exact name yields -1.
        Publish(l, "D.N:1"); // a name carried twice is not unique
    }));
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"X.N", 3}, {"S.*", 2}, {"S.EL:1", 2}, {"D.N:2", 1}, {"D.N:*", -1}, {"D.N:1", -1},
                 {"Q.N", -1}, {"", -1},   {"X.?", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(access->datasetIndex(c.name), c.index) << c.name;
    // findDatasets returns every match in ascending order, duplicates included. "*.N*" also
    // catches X.N but not S.EL:1.
    EXPECT_EQ(access->findDatasets(WqString(L"D.N:*")), std::vector<int>({0, 1, 4}));
    EXPECT_EQ(access->findDatasets(WqString(L"*.N*")), std::vector<int>({0, 1, 3, 4}));
    EXPECT_TRUE(access->findDatasets(WqString(L"Q*")).empty());

    EXPECT_TRUE(access->dataset("X.N").isValid());
    EXPECT_EQ(access->dataset("X.N").name(), "X.N");
    EXPECT_EQ(access->dataset("X.N").index(), 3);
    // A pattern with several matches gives an invalid handle, not the first match.
    EXPECT_FALSE(access->dataset("D.N:*").isValid());
    EXPECT_EQ(access->datasetAt(2).name(), "S.EL:1");
    // Only indices 0 to 4 exist, so 5 and -1 both give invalid handles.
    EXPECT_FALSE(access->datasetAt(5).isValid());
    EXPECT_FALSE(access->datasetAt(-1).isValid());
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

TEST_F(VdmAccessTest, RemeshScanNumbersTheRemeshLibrariesAfterTheBase)
{
    // 30 base datasets; remesh libraries 1 and 2 at indices 10 and 20 hold 5 and 8.
    ASSERT_TRUE(open([](KitTestLib* l) {
        for (int i = 0; i < 30; ++i) {
            if (i == 10 || i == 20) {
                // Positions 10 and 20 hold a library dataset instead of S.E. Entering it with 1
                // puts the next publishes inside it (5 datasets for the first, 8 for the second).
                // Entering with 3 and -1 returns to the top level.
                const int at = KitTestLibPublishLibrary(l, i == 10 ? "REMESH.L:1" : "REMESH.L:2");
                KitTestLibEnter(l, 1, at);
                for (int k = 0; k < (i == 10 ? 5 : 8); ++k)
                    Publish(l, ("D.N:" + std::to_string(k + 1)).c_str());
                KitTestLibEnter(l, 3, -1);
            } else {
                Publish(l, ("S.E:" + std::to_string(i + 1)).c_str());
            }
        }
    }));
    ASSERT_TRUE(access->readRemesh());
    // Base keeps all 30 top-level entries, the two libraries included. The total adds 5 + 8 = 43.
    EXPECT_EQ(access->baseDatasetCount(), 30);
    EXPECT_EQ(access->totalDatasetCount(), 43);
    ASSERT_EQ(access->remeshCount(), 2);
    const VdmRemeshEntry first = access->remeshEntry(0), second = access->remeshEntry(1);
    // The first remesh library's datasets are numbered from 30, right after the base. The second's
    // start at 30 + 5 = 35.
    EXPECT_EQ(std::vector<std::int64_t>({first.datasetIndex, first.remeshNumber, first.firstDatasetIndex}),
              std::vector<std::int64_t>({10, 1, 30}));
    EXPECT_EQ(std::vector<std::int64_t>({second.datasetIndex, second.remeshNumber, second.firstDatasetIndex}),
              std::vector<std::int64_t>({20, 2, 35}));
    EXPECT_EQ(access->currentRemesh(), -1);
    // With no remesh selected, lookups see the 30 base datasets.
    EXPECT_EQ(access->numDatasets(), 30);

    // Selection makes a remesh library current for dataset lookups.
    EXPECT_EQ(access->remeshIndexOf("REMESH.L:2"), 1);
    EXPECT_EQ(access->remeshIndexOf("REMESH.L:3"), -1);
    // Names must match whole: a longer number or the bare prefix gives -1.
    EXPECT_EQ(access->remeshIndexOf("REMESH"), -1);
    access->selectRemesh(1);
    EXPECT_EQ(access->currentRemesh(), 1);
    EXPECT_EQ(access->numDatasets(), 8);
    // Inside remesh 2, D.N:8 is the eighth of its datasets, index 7.
    EXPECT_EQ(access->datasetIndex("D.N:8"), 7);
    access->selectRemesh(0);
    EXPECT_EQ(access->numDatasets(), 5);
    access->clearRemesh();
    EXPECT_EQ(access->currentRemesh(), -1);
    // After clearing, lookups are back in the base, which has no D.N:8.
    EXPECT_EQ(access->datasetIndex("D.N:8"), -1);

    // A second scan (after every open) starts afresh.
    ASSERT_TRUE(access->readRemesh());
    EXPECT_EQ(access->remeshCount(), 2);
    EXPECT_EQ(access->totalDatasetCount(), 43);
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

TEST_F(VdmAccessTest, RemeshScanStopsAtANameWithoutNumber)
{
    make();
    ASSERT_TRUE(open([](KitTestLib* l) {
        Publish(l, "X.N");
        KitTestLibPublishLibrary(l, "REMESH.L:4");
        KitTestLibPublishLibrary(l, "REMESH.L:abc");
        KitTestLibPublishLibrary(l, "REMESH.L:5");
    }));
    // The scan stops at "REMESH.L:abc" and reports failure. Only REMESH.L:4 is kept; REMESH.L:5
    // after it is never reached.
    EXPECT_FALSE(access->readRemesh());
    ASSERT_EQ(access->remeshCount(), 1);
    EXPECT_EQ(access->remeshEntry(0).remeshNumber, 4);
    int nodes = 0, elements = 0, polyhedra = 0;
    std::int64_t length = 0;
    std::vector<int> shapes;
    // The model preparation also fails on this library.
    EXPECT_FALSE(access->prepareModel(nodes, elements, length, polyhedra, shapes));
}

// A tetrahedron and a polyhedral tetrahedron on five nodes, node ids 101 .. 105.
void BuildModel(KitTestLib* l, bool polyhedron, bool withLists)
{
    // The access object reads the model from this connectivity, stored on the library as
    // l->connect.
    vis_Connect* c = vis_ConnectBegin();
    l->connect = c;
    // Five nodes, two elements.
    vis_ConnectDef(c, 5, 2);
    const double x[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int n = 1; n <= 5; ++n) {
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
        // User ids are 100 + node number (101 to 105); nodeIndex maps them back below.
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 100 + n);
    }
    const int tet[4] = {1, 2, 3, 4};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_TET, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, tet);
    if (polyhedron) {
        // Four triangular faces. Each face lists its nodes, then repeats its first node to close
        // it: 1-4-2, 1-2-5, 2-4-5 and 4-1-5. That makes 16 entries naming nodes 1, 2, 4 and 5.
        const int faces[16] = {1, 4, 2, 1, 1, 2, 5, 1, 2, 4, 5, 2, 4, 1, 5, 4};
        vis_ConnectSetTopology(c, 2, VIS_SHAPE_POLYHEDRON, 16, 0, 0);
        vis_ConnectSetElemNode(c, 2, faces);
    } else {
        const int second[4] = {2, 4, 5, 3};
        vis_ConnectSetTopology(c, 2, VIS_SHAPE_TET, 0, 0, 0);
        vis_ConnectSetElemNode(c, 2, second);
    }
    // Element 1 is in part 7 and element 2 in part 3; only part 3 gets a name.
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, 1, 7);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, 2, 3);
    vis_ConnectSetPartName(c, 3, "Bracket");
    const int shapes[2] = {VIS_SHAPE_TET, polyhedron ? VIS_SHAPE_POLYHEDRON : VIS_SHAPE_TET};
    // Per-element shapes, published as an integer dataset next to the connectivity.
    KitTestLibPublish(l, "ELEM.SHAP.E", 1, 2, SYS_INTEGER, shapes);
    // Eight entries, the 4 + 4 nodes of the two elements. Without this dataset, the size query in
    // the next test fails.
    if (withLists)
        KitTestLibPublish(l, "ELEM.NODE.EL", 1, 8, SYS_INTEGER, nullptr);
}

TEST_F(VdmAccessTest, ModelQueriesOnTheLibrarysConnectivity)
{
    ASSERT_TRUE(open([](KitTestLib* l) { BuildModel(l, true, false); }));
    int nodes = 0, elements = 0, polyhedra = 0;
    std::int64_t length = 0;
    std::vector<int> shapes;
    // The element count comes from the connectivity (2), the polyhedron count from the shapes (1).
    ASSERT_TRUE(access->prepareModel(nodes, elements, length, polyhedra, shapes));
    EXPECT_EQ(nodes, 5);
    EXPECT_EQ(elements, 2);
    EXPECT_EQ(polyhedra, 1);
    EXPECT_EQ(shapes, std::vector<int>({VIS_SHAPE_TET, VIS_SHAPE_POLYHEDRON}));
    EXPECT_EQ(length, 4 + 4); // the polyhedron's 16 list entries name 4 distinct nodes

    WqIntArray list;
    ASSERT_TRUE(access->elementNodes(0, list));
    // Node numbers come back zero-based: nodes 1 to 4 become 0 to 3.
    EXPECT_EQ(std::vector<int>(list.GetData(), list.GetData() + list.GetCount()), std::vector<int>({0, 1, 2, 3}));
    // The raw count of the polyhedron's list, closing repeats included.
    EXPECT_EQ(access->elementNodeCount(1), 16);

    unsigned char faceCount = 0;
    std::vector<unsigned char> perFace;
    std::vector<int> faceNodes;
    ASSERT_TRUE(access->elementFaces(1, faceCount, perFace, faceNodes));
    EXPECT_EQ(faceCount, 4);
    EXPECT_EQ(perFace, std::vector<unsigned char>({3, 3, 3, 3}));
    // Each face with its closing node dropped and made zero-based: 1-4-2 becomes 0-3-1, and so on
    // through 4-1-5 as 3-0-4.
    EXPECT_EQ(faceNodes, std::vector<int>({0, 3, 1, 0, 1, 4, 1, 3, 4, 3, 0, 4}));
    // A plain tetrahedron also answers with four triangles, derived from its shape.
    ASSERT_TRUE(access->elementFaces(0, faceCount, perFace, faceNodes));
    EXPECT_EQ(faceCount, 4);
    EXPECT_EQ(perFace, std::vector<unsigned char>({3, 3, 3, 3}));

    // User id 105 is node 5, counted from 1. An unknown id gives 0.
    EXPECT_EQ(access->nodeIndex(105), 5);
    EXPECT_EQ(access->nodeIndex(99), 0);
    EXPECT_EQ(access->elementPartIds(), std::vector<int>({7, 3}));
    EXPECT_EQ(access->partName(3), WqString(L"Bracket"));
    // Parts without a name are called "Part" plus the id, even id 12, which no element uses.
    EXPECT_EQ(access->partName(7), WqString(L"Part 7"));
    EXPECT_EQ(access->partName(12), WqString(L"Part 12"));

    // An element that does not exist.
    EXPECT_FALSE(access->elementNodes(5, list));
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

TEST_F(VdmAccessTest, ConnectivityLengthWithoutPolyhedra)
{
    ASSERT_TRUE(open([](KitTestLib* l) { BuildModel(l, false, true); }));
    int nodes = 0, elements = 0, polyhedra = -1;
    std::int64_t length = 0;
    std::vector<int> shapes;
    ASSERT_TRUE(access->prepareModel(nodes, elements, length, polyhedra, shapes));
    // Preset to -1, so the 0 proves the query wrote it. Two tetrahedra give length 2 × 4 = 8.
    EXPECT_EQ(polyhedra, 0);
    EXPECT_EQ(length, 8);

    // Without the element lists the size query fails, the preparation does not.
    access.reset();
    make();
    ASSERT_TRUE(open([](KitTestLib* l) { BuildModel(l, false, false); }));
    // The size query fails without ELEM.NODE.EL, while the preparation on the same library still
    // succeeds.
    EXPECT_FALSE(access->modelSizes(nodes, elements, length, polyhedra, shapes));
    EXPECT_TRUE(access->prepareModel(nodes, elements, length, polyhedra, shapes));
}

// Face counts and nodes per face are returned in unsigned char, so 255 is accepted and 256
// refused, both for the number of faces and for the nodes of one face.
TEST_F(VdmAccessTest, FaceQueriesRefuseMoreThan255)
{
    const struct
    {
        int faces;
        int loop; // nodes of each face
        bool ok;
    } cases[] = {{255, 3, true}, {256, 3, false}, {1, 255, true}, {1, 256, false}};
    for (const auto& c : cases) {
        make();
        ASSERT_TRUE(open([&c](KitTestLib* l) {
            vis_Connect* con = vis_ConnectBegin();
            l->connect = con;
            // One polyhedron on c.loop nodes.
            vis_ConnectDef(con, c.loop, 1);
            for (int n = 1; n <= c.loop; ++n) {
                // Coordinates vary from node to node; the second value cycles through n*n mod 7.
                const double x[3] = {double(n), double(n * n % 7), 0};
                vis_ConnectSetCoordsdv(con, n, x);
            }
            std::vector<int> list;
            for (int f = 0; f < c.faces; ++f) {
                for (int n = 1; n <= c.loop; ++n)
                    list.push_back(n);
                // Each face is closed by repeating node 1, so the list holds faces × (loop + 1)
                // entries, for example 256 × 4 = 1024.
                list.push_back(1);
            }
            vis_ConnectSetTopology(con, 1, VIS_SHAPE_POLYHEDRON, static_cast<int>(list.size()), 0, 0);
            vis_ConnectSetElemNode(con, 1, list.data());
        }));
        unsigned char faceCount = 0;
        std::vector<unsigned char> perFace;
        std::vector<int> faceNodes;
        EXPECT_EQ(access->elementFaces(0, faceCount, perFace, faceNodes), c.ok) << c.faces << " x " << c.loop;
        if (c.ok) {
            EXPECT_EQ(faceCount, c.faces);
            // With every face of the same size, the last face has c.loop nodes.
            EXPECT_EQ(perFace.back(), c.loop);
        }
        // Clears whatever a refused case left pending before the object is destroyed and the next
        // round opens.
        VdmAccess::kitErrorPending(nullptr);
        access.reset();
    }
}

// ------------------------------------------------------------------------ the dataset handle

TEST_F(VdmAccessTest, AttributesAreReadWhole)
{
    // Longer than the 256 characters the kit keeps for a text attribute.
    const std::string title(300, 'T');
    ASSERT_TRUE(open([&title](KitTestLib* l) {
        vdm_Dataset* ds = Publish(l, "D.N:1:2");
        KitTestLibAddText(ds, "DataType", "Vector");
        KitTestLibAddText(ds, "Title", title.c_str());
        const float factor[2] = {1.5f, 2.0f};
        // Attributes are indexed in the order added: DataType 0, Title 1, LoadFactor 2, Time 3,
        // Frequency 4, Link.Index 5.
        KitTestLibAddNumbers(ds, "LoadFactor", VDM_ATT_FLOAT, 2, factor);
        const float tiny = 1e-20f, small = 2.3e-16f;
        KitTestLibAddNumbers(ds, "Time", VDM_ATT_FLOAT, 1, &tiny);
        KitTestLibAddNumbers(ds, "Frequency", VDM_ATT_FLOAT, 1, &small);
        std::vector<int> many(100);
        for (int i = 0; i < 100; ++i)
            many[static_cast<std::size_t>(i)] = i;
        // 100 integers are given, but the kit keeps 64, so entry 63 is the last readable one.
        KitTestLibAddNumbers(ds, "Link.Index", VDM_ATT_INTEGER, 100, many.data());
        // Read back through id().
        vdm_DatasetSetId(ds, 1330);
    }));
    const VdmDataset ds = access->dataset("D.N:1:2");
    ASSERT_TRUE(ds.isValid());
    EXPECT_EQ(ds.id(), 1330);
    EXPECT_EQ(ds.numAttributes(), 6);
    EXPECT_EQ(ds.attributeName(1), "Title");
    // Index 6 is past the six attributes and gives an empty name.
    EXPECT_EQ(ds.attributeName(6), "");

    // A title longer than the kit keeps reads as the 256 characters kept, never more.
    std::string text;
    ASSERT_TRUE(ds.attributeString("Title", text));
    EXPECT_EQ(text, title.substr(0, 256));
    EXPECT_TRUE(ds.attributeString(0, text));
    EXPECT_EQ(text, "Vector");
    EXPECT_FALSE(ds.attributeString("Titl", text)); // names compare exactly
    // A numeric attribute does not read as a string.
    EXPECT_FALSE(ds.attributeString("LoadFactor", text));

    float value = -1;
    // The kit's libraries spell the load factor "LoadFactor".
    ASSERT_TRUE(ds.attributeFloat(ds.attributeIndex(VdmDataset::kLoadFactorAttribute), value));
    EXPECT_EQ(value, 1.5f);
    // Attribute lookup is case-sensitive.
    EXPECT_EQ(ds.attributeIndex("Loadfactor"), -1);
    ASSERT_TRUE(ds.attributeFloat(3, value));
    // Time was set to 1e-20 and reads as 0, while Frequency's 2.3e-16 below keeps its value.
    EXPECT_EQ(value, 0.0f);
    ASSERT_TRUE(ds.attributeFloat(4, value));
    EXPECT_EQ(value, 2.3e-16f);
    // Index 1 is Title, text, which does not read as a float.
    EXPECT_FALSE(ds.attributeFloat(1, value));

    int type = 0;
    std::vector<unsigned char> raw;
    ASSERT_TRUE(ds.attributeValue("Link.Index", type, raw));
    EXPECT_EQ(type, VDM_ATT_INTEGER);
    ASSERT_GE(raw.size(), 64 * sizeof(int));
    int last = 0;
    std::memcpy(&last, raw.data() + 63 * sizeof(int), sizeof last); // the kit keeps 64 integers
    EXPECT_EQ(last, 63);
    // Index 17 does not exist.
    EXPECT_FALSE(ds.attributeValue(17, type, raw));
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));

    // An invalid handle answers without the kit.
    const VdmDataset none = access->dataset("nothing");
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.numAttributes(), 0);
    EXPECT_FALSE(none.attributeString("Title", text));
    EXPECT_FALSE(none.isResultDataset(true));
}

TEST_F(VdmAccessTest, ReadsIntoTheGridArrays)
{
    ASSERT_TRUE(open([](KitTestLib* l) {
        const float x[6] = {0.5f, 1, 2, 3, 4, 5};
        // Three rows by two columns of floats: read as reals, 6 values; read as vectors, 2
        // triples.
        KitTestLibPublish(l, "X.N", 3, 2, SYS_FLOAT, x);
        const double d[4] = {0.25, -1, 1e300, 7};
        // One row of four doubles; it cannot form vectors, which the failing read further down
        // relies on.
        KitTestLibPublish(l, "S.E:1", 1, 4, SYS_DOUBLE, d);
        const int ids[3] = {11, -12, 13};
        KitTestLibPublish(l, "EID.E", 1, 3, SYS_INTEGER, ids);
    }));
    WqRealArray reals;
    ASSERT_TRUE(access->dataset("X.N").read(reals));
    EXPECT_EQ(std::vector<double>(reals.GetData(), reals.GetData() + reals.GetCount()),
              std::vector<double>({0.5, 1, 2, 3, 4, 5}));
    WqVectorArray vectors;
    ASSERT_TRUE(access->dataset("X.N").read(vectors));
    ASSERT_EQ(vectors.GetCount(), 2);
    EXPECT_EQ(vectors[1].x, 3.0);
    EXPECT_EQ(vectors[1].z, 5.0);
    ASSERT_TRUE(access->dataset("S.E:1").read(reals));
    EXPECT_EQ(std::vector<double>(reals.GetData(), reals.GetData() + 4), std::vector<double>({0.25, -1, 1e300, 7}));

    std::vector<int> ints;
    ASSERT_TRUE(access->dataset("EID.E").read(ints));
    EXPECT_EQ(ints, std::vector<int>({11, -12, 13}));
    ASSERT_TRUE(access->dataset("S.E:1").read(ints));
    // Doubles are truncated to int: 0.25 gives 0, and 1e300 is clamped to 2147483647.
    EXPECT_EQ(ints, std::vector<int>({0, -1, 2147483647, 7}));
    // Integers are widened to doubles, never taken as doubles' bytes.
    ASSERT_TRUE(access->dataset("EID.E").read(reals));
    EXPECT_EQ(std::vector<double>(reals.GetData(), reals.GetData() + reals.GetCount()),
              std::vector<double>({11, -12, 13}));
    int* owned = nullptr;
    // This read allocates the array; the caller releases it with std::free.
    ASSERT_TRUE(access->dataset("EID.E").read(&owned));
    EXPECT_EQ(owned[2], 13);
    std::free(owned);

    // Failures name the dataset; an invalid handle fails silently.
    testing::internal::CaptureStdout();
    // Only this read of an existing dataset prints an error naming it; the invalid handle stays
    // silent.
    EXPECT_FALSE(access->dataset("S.E:1").read(vectors));
    EXPECT_FALSE(access->dataset("nothing").read(ints));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error reading dataset Name=S.E:1"), std::string::npos) << log;
    EXPECT_EQ(log.find("Name=nothing"), std::string::npos) << log;
    EXPECT_FALSE(VdmAccess::kitErrorPending(nullptr));
}

// Checks the name rules on datasets built without an access object. Text after the first ':' gives
// index 1, a second ':' gives index 2, and one number leaves index 2 at 0. The suffix decides the
// location: .N is 1, .E is 2, .EL is 3, anything else -99. "X.N:5" counts as a result only when
// coordinates are included.
TEST(VdmDatasetNames, ResultTestLocationIndicesAndGroups)
{
    struct Case
    {
        const char* name;
        bool result;       // isResultDataset(false)
        bool withCoords;   // isResultDataset(true)
        int location;
        int index1, index2;
        int group;
    };
    const Case cases[] = {
        {"ELEMENT_STATUS", false, false, -99, -1, -1, 6},
        {"E", false, false, -99, -1, -1, 4},
        {"", false, false, -99, -1, -1, 0},
        {"THICKNESS:2", true, true, -99, 2, 0, 6},
        {"THICKNESS", false, false, -99, -1, -1, 6},
        {"X.N:5", false, true, 1, 5, 0, 6},
        {"X.N", false, false, 1, -1, -1, 6},
        {"S.SEC.ALL.E:1", false, false, 2, 1, 0, 3},
        {"S.E:1", true, true, 2, 1, 0, 3},
        {"S.EL:3", true, true, 3, 3, 0, 3},
        {"S.EIP:1", true, true, -99, 1, 0, 3}, // integration points: no location the reader lists
        {"D.N:1:2", true, true, 1, 1, 2, 0},
        {"D.N:3:7", true, true, 1, 3, 7, 0},
        {"XF.N:1", true, true, 1, 1, 0, 1},
        {"SEK.E", true, true, 2, -1, -1, 4},
        {"PRES.N", true, true, 1, -1, -1, 6},
        {"D", false, false, -99, -1, -1, 0},
        {"TEMP.N:4", true, true, 1, 4, 0, 5},
        {"KE.E:1", true, true, 2, 1, 0, 2},
        {"NAME", true, true, -99, -1, -1, 6},
    };
    for (const Case& c : cases) {
        vdm_Dataset* ds = vdm_DatasetBegin();
        // An empty name leaves the dataset undefined, so the handle carries no name at all.
        if (c.name[0])
            vdm_DatasetDef(ds, c.name, 1, 1, 1, SYS_FLOAT);
        // No access object: the name rules need only the dataset.
        const VdmDataset handle(ds, nullptr);
        EXPECT_EQ(handle.isResultDataset(false), c.result) << c.name;
        EXPECT_EQ(handle.isResultDataset(true), c.withCoords) << c.name;
        EXPECT_EQ(VdmDataset::locationFromSuffix(c.name), c.location) << c.name;
        EXPECT_EQ(VdmDataset::nameIndex(c.name, 1), c.index1) << c.name;
        EXPECT_EQ(VdmDataset::nameIndex(c.name, 2), c.index2) << c.name;
        EXPECT_EQ(VdmDataset::quantityGroup(c.name), c.group) << c.name;
        vdm_DatasetEnd(ds);
    }
}

TEST(VdmSortUnique, GivesTheSortedDistinctIdsWhetherMarkedOrSorted)
{
    // The expected answer: a plain sort followed by std::unique.
    const auto reference = [](std::vector<int> ids) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    };
    std::vector<std::vector<int>> cases = {{}, {5}, {3, -1, 3, 2, -1}};
    // Many ids in a narrow range, -1 among them (marked), the range as wide as the count
    // (marked), one wider (sorted), and ids at both ends of int (sorted).
    std::vector<int> narrow, edge, wide, extremes;
    for (int i = 0; i < 100000; ++i) {
        // Values from -1 to 11 over 100000 ids.
        narrow.push_back((i * 7919) % 13 - 1);
        // Mostly 0 to 16, with 99999 every thousandth id.
        edge.push_back(i % 1000 == 0 ? 99999 : i % 17);
        wide.push_back(i % 3 == 0 ? 100000 : i % 5);
        // INT_MAX and INT_MIN to INT_MIN + 3; their span does not fit in an int.
        extremes.push_back(i % 2 ? INT_MAX : INT_MIN + i % 4);
    }
    // A last 0 makes the edge list 100001 ids long.
    edge.push_back(0);
    cases.insert(cases.end(), {narrow, edge, wide, extremes});
    for (const std::vector<int>& ids : cases) {
        std::vector<int> got = ids;
        // Sorted and de-duplicated in place; every case must equal the reference, the empty list
        // included.
        VdmSortUnique(got);
        EXPECT_EQ(got, reference(ids)) << ids.size() << " ids";
    }
}

} // namespace

} // namespace vdm_access_test
