// The ANSYS result library: its interface object, settings and queries, the open's order of
// checks (domain, an open library, the record file, the suffix, the format code), closing,
// status changes, dataset reads and appended files through the multiplexer, and the real
// result files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"
#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace ansys_library_test {

namespace {

using namespace anstest;

class AnsysLibraryTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_lib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_lib = vdm_ANSLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        vdm_ANSLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_ANSLibEnd(m_lib);
        KitTest::TearDown();
    }

    // A result file of release 19.2 with a model of one brick under the name.
    std::string write(const char* name = "case.rst")
    {
        ModelFile m;
        m.type(1, 185);
        for (int k = 0; k < 8; ++k)
            m.node(k + 1, k & 1, (k >> 1) & 1, k >> 2);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
        const std::string path = m_dir + "/" + name;
        EXPECT_TRUE(WriteFile(path, m.build()));
        return path;
    }
    int open(const std::string& path, int type = VDM_ANSLIB_RST, int domain = 0)
    {
        vdm_DataFunOpen(m_df, domain, path.c_str(), type);
        return vdm_DataFunError(m_df);
    }
    // Opens a result file and reads its model.
    void openResultFile(const std::string& path)
    {
        ASSERT_EQ(open(path), 0);
        expectNoReport();
    }
    int stage()
    {
        int s = -7;
        vdm_DataFunGetInteger(m_df, 1, &s);
        return s;
    }
    std::string progress()
    {
        char text[VDM_ANSLIB_PROGRESS] = "unset";
        vdm_DataFunGetString(m_df, 2, text);
        return text;
    }
    int datasets()
    {
        int n = -7;
        vdm_DataFunGetNumDatasets(m_df, &n);
        return n;
    }
    // Adds a result dataset of n floats (with a read descriptor of a kind that reads nothing)
    // to the directory as if the file's reading had found it.
    void addOwnDataset(const char* name, int n)
    {
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, name, n, n, 1, SYS_FLOAT);
        auto* ref = static_cast<vdm_ANSLibDataRef*>(vsy_Malloc(sizeof(vdm_ANSLibDataRef)));
        *ref = vdm_ANSLibDataRef{};
        vdm_DatasetSetUserPtr(ds, ref);
        vdm_LibraryAddDataset(m_lib->library, ds);
        vdm_LibraryGetNumDataset(m_lib->library, &m_lib->numdatasets);
    }

    std::string m_dir;
    vdm_ANSLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};

void Nothing(void*) {}

TEST_F(AnsysLibraryTest, InterfaceObjectSlots)
{
    // Slots the library does not touch keep what they held; 5, 8, 21 and 22 are emptied.
    vdm_DataFun* df = vdm_DataFunBegin();
    for (const int slot : {10, 32})
        vdm_DataFunSet(df, slot, Nothing);
    for (const int slot : {5, 8, 21, 22, 15, 16, 18, 27, 31})
        vdm_DataFunSetNoop(df, slot);
    vdm_ANSLibDataFun(m_lib, df);
    void* owner = nullptr;
    vdm_DataFunGetObj(df, &owner);
    EXPECT_EQ(owner, m_lib);
    const std::vector<int> filled = {1,  2,  3,  4,  6,  7,  9,  10, 11, 13, 14, 15, 16, 17,
                                     18, 19, 20, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
    for (int slot = 1; slot <= 33; ++slot) {
        const bool want = std::find(filled.begin(), filled.end(), slot) != filled.end();
        EXPECT_EQ(vdm_DataFunIsSet(df, slot), want ? 1 : 0) << "slot " << slot;
    }
    vdm_DataFunEnd(df);

    // A fresh library: read status, closed, nothing read, no domains.
    EXPECT_EQ(m_lib->status, 1);
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(stage(), 0);
    EXPECT_EQ(progress(), "");
    int domains = -1;
    vdm_DataFunNumDomains(m_df, 0, 0, &domains);
    EXPECT_EQ(domains, 0);
    vis_Connect* connect = reinterpret_cast<vis_Connect*>(&domains);
    vdm_DataFunGetObject(m_df, &connect);
    EXPECT_EQ(connect, nullptr);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    EXPECT_EQ(library, m_lib->library);
    vdm_DataFunLibDataset(m_df, 1, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
}

TEST_F(AnsysLibraryTest, SettingsAndQueries)
{
    vdm_DataFunSetMode(m_df, 1, 5);
    vdm_DataFunSetMode(m_df, 2, 1);
    EXPECT_EQ(m_lib->mode1, 5);
    EXPECT_EQ(m_lib->mode2, 1);
    m_lib->mode2 = 0;
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ANSLibSetMode", SYS_ERROR_ENUM, "mode= 3");

    vdm_DataFunSetOptions(m_df, 0x100012);
    EXPECT_EQ(m_lib->options, 0x100012u);
    EXPECT_EQ(m_lib->doubleprec, 1);
    EXPECT_EQ(m_lib->angledouble, 1);
    EXPECT_EQ(m_lib->complexfilter, 1);
    vdm_DataFunSetOptions(m_df, 0x1);
    EXPECT_EQ(m_lib->doubleprec + m_lib->angledouble + m_lib->complexfilter, 0);
    vdm_DataFunSetParams(m_df, 1, 2, 3, 4);
    EXPECT_EQ(m_lib->params[3], 4);

    int n = -7;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 0);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 0);
    const struct {
        int which;
        const char* name;
        const char* detail;
    } refused[] = {
        {1, "vdm_ANSLibGetNumEntities", "entitytype= 2"},
        {2, "vdm_ANSLibGetInteger", "type= 2"},
        {3, "vdm_ANSLibGetString", "type= 3"},
    };
    for (const auto& r : refused) {
        int value = -7;
        char text[VDM_ANSLIB_PROGRESS] = "unset";
        if (r.which == 1)
            vdm_DataFunGetNumEntities(m_df, 2, &value);
        else if (r.which == 2)
            vdm_DataFunGetInteger(m_df, 2, &value);
        else
            vdm_DataFunGetString(m_df, 3, text);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
        EXPECT_EQ(value, -7);
        EXPECT_STREQ(text, "unset");
        expectReport(r.name, SYS_ERROR_ENUM, r.detail);
    }
    // The error slot reads the flag once.
    EXPECT_EQ(vdm_DataFunError(m_df), 0);

    // The release as an integer, whatever the file's text made of it.
    const struct {
        float release;
        int integer;
    } releases[] = {{19.2f, 192}, {13.0f, 130}, {5.4f, 54}, {8.1f, 81}, {0.0f, 0}, {-1.5f, -14},
                    {HUGE_VALF, 0}, {-HUGE_VALF, 0}, {NAN, 0}, {3.0e9f, 0}};
    for (const auto& r : releases)
        EXPECT_EQ(vdm_ANSLib_ReleaseInteger(r.release), r.integer) << r.release;

    vdm_ANSLib_Progress(m_lib, "NOD");
    EXPECT_EQ(progress(), "recid NOD");
    vdm_ANSLib_ProgressSet(m_lib, "DSI", 3);
    EXPECT_EQ(progress(), "recid DSI set 3");
}

TEST_F(AnsysLibraryTest, OpeningResultFiles)
{
    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"a.rst", VDM_ANSLIB_KIND_RST}, {"b.rth", VDM_ANSLIB_KIND_RTH}, {"c.rmg", VDM_ANSLIB_KIND_RMG},
                 {"d.rfl", VDM_ANSLIB_KIND_RFL}, {"E.RST", VDM_ANSLIB_KIND_RST}, {"f.Rth", VDM_ANSLIB_KIND_RTH}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        openResultFile(write(k.name));
        EXPECT_EQ(m_lib->opentype, VDM_ANSLIB_RST);
        EXPECT_EQ(m_lib->filekind, k.kind);
        EXPECT_EQ(stage(), VDM_ANSLIB_STAGE_RESULTS);
        EXPECT_FLOAT_EQ(m_lib->release, 19.2f);
        EXPECT_EQ(m_lib->release10, 192);
        EXPECT_EQ(m_lib->textrev, 1);
        EXPECT_EQ(m_lib->relative, 1);
        EXPECT_EQ(m_lib->byteorder, 1);
        ASSERT_NE(m_lib->io, nullptr);
        EXPECT_NE(m_lib->io->file, nullptr);
        char name[VDM_LIBRARY_NAME] = {};
        int type = 0;
        vdm_LibraryInq(m_lib->library, name, &type);
        EXPECT_EQ(std::string(name), m_dir + "/" + k.name);
        EXPECT_EQ(type, VDM_ANSLIB_RST);
        EXPECT_GT(datasets(), 0);

        // A second open is refused; the first stays.
        EXPECT_EQ(open(write("g.rst")), SYS_ERROR_OPERATION);
        expectReport("vdm_ANSLibOpen", SYS_ERROR_OPERATION, "Library already open");
        EXPECT_EQ(m_lib->filekind, k.kind);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(m_lib->opentype, 0);
        EXPECT_EQ(m_lib->io, nullptr);
    }
    expectNoReport();
}

TEST_F(AnsysLibraryTest, OpenChecksInTheirOrder)
{
    // A domain: refused before anything else, the stage unchanged.
    EXPECT_EQ(open(write(), VDM_ANSLIB_RST, 1), SYS_ERROR_OPERATION);
    expectReport("vdm_ANSLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    EXPECT_EQ(stage(), 0);
    EXPECT_EQ(m_lib->opentype, 0);

    // The record file first: a file that cannot be opened or is not a result file.
    const std::string missing = m_dir + "/missing.rst";
    EXPECT_EQ(open(missing), SYS_ERROR_FILE);
    expectReport("vdm_ANSLibOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
    EXPECT_EQ(stage(), VDM_ANSLIB_STAGE_OPENING);
    const std::string text = m_dir + "/text.rst";
    ASSERT_TRUE(WriteFile(text, "not a result file at all, just text"));
    EXPECT_EQ(open(text), SYS_ERROR_FORMAT);
    expectReport("vdm_ANSLibOpen", SYS_ERROR_FORMAT, ("filename= " + text).c_str());

    // Then the suffix, after the record file opened: another suffix fails, whatever its code.
    for (const char* name : {"case.rstp", "case.db", "rs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(write(name), 22), SYS_ERROR_FILE);
        expectReport("vdm_ANSLibOpen", SYS_ERROR_FILE, "File suffix");
        EXPECT_EQ(m_lib->opentype, 0);
        EXPECT_EQ(m_lib->io, nullptr);
    }
    // Then the format code.
    EXPECT_EQ(open(write(), 22), SYS_ERROR_ENUM);
    expectReport("vdm_ANSLibOpen", SYS_ERROR_ENUM, "type= 22");
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->io, nullptr);
    // A code the directory refuses ends the open there.
    EXPECT_EQ(open(write(), 0), SYS_ERROR_ENUM);
    expectReport("vdm_LibraryDef", SYS_ERROR_ENUM, "type= 0");

    // The library was never open: Close and Append are refused.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ANSLibClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, "x.rst", VDM_ANSLIB_RST);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ANSLibAppend", SYS_ERROR_OPERATION, "Library not open");

    // A good file opens after all these failures.
    openResultFile(write());
    EXPECT_EQ(m_lib->opentype, VDM_ANSLIB_RST);
}

TEST_F(AnsysLibraryTest, StatusOnlyWhileClosed)
{
    // Status 2 creates the file and ends the open there: nothing is read.
    const std::string path = m_dir + "/new.rst";
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(m_lib->status, 2);
    EXPECT_EQ(open(path), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->opentype, VDM_ANSLIB_RST);
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_TRUE(std::ifstream(path).good());

    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ANSLibSetStatus", SYS_ERROR_OPERATION, "status= 1");
    EXPECT_EQ(m_lib->status, 2);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->status, 1);
    openResultFile(write());
}

TEST_F(AnsysLibraryTest, DatasetReads)
{
    openResultFile(write());
    const int m = datasets(); // the model's datasets
    addOwnDataset("D.N:1:1", 3);
    ASSERT_EQ(datasets(), m + 1);
    float values[3] = {};
    for (const int index : {-1, m + 1}) {
        vdm_DataFunReadDataset(m_df, index, values);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        expectReport("vdm_ANSLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
        std::int64_t offsets[2] = {7, 7};
        const int cols[1] = {0};
        vdm_DataFunReadDatasetCols(m_df, index, 1, cols, values, offsets);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        EXPECT_EQ(offsets[0], 7); // the index is checked first
        expectReport("vdm_ANSLibReadDatasetCols", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
    }
    // The library's own datasets go to its reader: a descriptor of a kind that reads nothing
    // gives the fill, and a selection's offsets stay as a whole read leaves them.
    values[1] = 5.f;
    vdm_DataFunReadDataset(m_df, m, values);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(values[1], 0.f);
    std::int64_t offsets[2] = {7, 7};
    const int col[1] = {1};
    vdm_DataFunReadDatasetCols(m_df, m, 1, col, values, offsets);
    EXPECT_EQ(offsets[0], -2);
    EXPECT_EQ(offsets[1], 7);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();

    // Directory queries forward to the directory; its failures reach the error slot.
    char name[256] = {};
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, m, name, &length, &rows, &columns, &type);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_STREQ(name, "D.N:1:1");
    EXPECT_EQ(length, 3);
    vdm_DataFunInqDataset(m_df, m + 4, name, &length, &rows, &columns, &type);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();
    int natt = -1;
    vdm_DataFunGetNumAttributes(m_df, m, &natt);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunGetNumAttributes(m_df, m + 4, &natt);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();
    char value[256] = {};
    vdm_DataFunGetAttValue(m_df, m + 4, 0, value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();

    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->numdatasets, 0);
    vdm_DataFunReadDataset(m_df, 0, values);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();
}

TEST_F(AnsysLibraryTest, AppendedFilesAreReadThroughTheMultiplexer)
{
    vdm_PlexFormat format;
    KitTestLibMemberFormat(&format);
    vdm_PlexRegister(VDM_PLEX_MEMORY, &format);

    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetOptions(m_df, 0x10);
    vdm_DataFunSetParams(m_df, 2, 10, 20, 0);
    openResultFile(write());
    const int m = datasets();
    addOwnDataset("S.EL:1:1", 4);
    vdm_DataFunAppend(m_df, "member.test", VDM_PLEX_MEMORY);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->appendboundary, m + 1);
    EXPECT_EQ(m_lib->numdatasets, m + 3);
    EXPECT_EQ(datasets(), m + 3);
    vdm_PlexMember* member = nullptr;
    vsy_ListGet(m_lib->plex->members, 0, reinterpret_cast<void**>(&member));
    ASSERT_NE(member, nullptr);
    KitTestLib* kitlib = static_cast<KitTestLib*>(member->library);
    EXPECT_EQ(kitlib->mode1, 1);
    EXPECT_EQ(kitlib->options, 0x10);
    EXPECT_EQ(kitlib->params[1], 10);
    EXPECT_EQ(kitlib->params[2], 20);

    // Indices from the boundary on come from the member, read whole; the others never reach it.
    float values[3] = {};
    std::int64_t offsets[3] = {7, 7, 7};
    const int cols[2] = {0, 2};
    vdm_DataFunReadDatasetCols(m_df, m + 1, 2, cols, values, offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(offsets[0], -2);
    EXPECT_EQ(values[0], 1.f);
    EXPECT_EQ(values[2], 3.f);
    vdm_DataFunReadDataset(m_df, m + 2, values);
    EXPECT_EQ(values[1], 8.f);
    EXPECT_EQ(kitlib->reads, 2);
    vdm_DataFunReadDataset(m_df, m, values);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(kitlib->reads, 2);

    // A format nothing registered leaves the directory as it was.
    vdm_DataFunAppend(m_df, "other.op2", VDM_PLEX_NASTRAN);
    const int code = vdm_DataFunError(m_df);
    EXPECT_NE(code, 0);
    expectReport("vdm_ANSLibAppend", code, "filename= other.op2");
    EXPECT_EQ(m_lib->numdatasets, m + 3);

    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->plex, nullptr);
    EXPECT_EQ(m_lib->numdatasets, 0);
    vdm_PlexRegister(VDM_PLEX_MEMORY, nullptr);
}

TEST_F(AnsysLibraryTest, OutOfMemory)
{
    const std::string path = write();
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ANSLib* lib = vdm_ANSLibBegin();
        if (!lib)
            return;
        vdm_ANSLibOpen(lib, 0, path.c_str(), VDM_ANSLIB_RST);
        vdm_ANSLibEnd(lib);
    }));
    clearReports();
}

// The result files written by the program open through the library with the releases
// their headers hold and their models read (their models are checked in AnsysModelTest).
TEST_F(AnsysLibraryTest, RealResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";
    if (!std::ifstream(dir + "file.rst"))
        GTEST_SKIP() << "no test data";
    const struct {
        const char* name;
        int release10;
        int kind;
    } files[] = {
        {"file.rst", 150, VDM_ANSLIB_KIND_RST},
        {"vm1.rst", 182, VDM_ANSLIB_KIND_RST},
        {"shell181_2021R1.rst", 211, VDM_ANSLIB_KIND_RST},
        {"beam44.rst", 130, VDM_ANSLIB_KIND_RST},
        {"file.rth", 202, VDM_ANSLIB_KIND_RTH},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(open(dir + f.name), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->opentype, VDM_ANSLIB_RST);
        EXPECT_EQ(m_lib->release10, f.release10);
        EXPECT_EQ(m_lib->filekind, f.kind);
        EXPECT_EQ(stage(), VDM_ANSLIB_STAGE_RESULTS);
        EXPECT_GT(datasets(), 0);
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
}

} // namespace

} // namespace ansys_library_test
