// The STAR-CCM+ library front: its slots on a new record, the open that always fails, and a
// data base appended to an open library through the multiplexer.
#include <gtest/gtest.h>

#include <string>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/plot3d/tests/Plot3dFixture.h"
#include "kit/formats/starccm/vdm_STARCCMLib.h"
#include "kit/tests/KitTestSupport.h"

namespace starccm_library_test {

namespace {

// Each test gets a fresh front wired to its own DataFun. TearDown ends the DataFun before the
// library it points at.
class StarccmLib : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_lib = vdm_STARCCMLibBegin();
        m_df = vdm_DataFunBegin();
        ASSERT_NE(m_lib, nullptr);
        vdm_STARCCMLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_STARCCMLibEnd(m_lib);
        KitTest::TearDown();
    }
    vdm_STARCCMLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};

// A new front answers zero counts and a null library without any report. Every other entry fails
// with its own report, and the settable slots take their values.
TEST_F(StarccmLib, SlotsOfTheFront)
{
    for (int slot : {5, 8, 21, 22})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;
    int n = -1;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 0);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 0);
    vdm_DataFunGetNumDatasets(m_df, &n);
    EXPECT_EQ(n, 0);
    // Starts non-null so the null result proves GetLibrary wrote it.
    vdm_Library* library = reinterpret_cast<vdm_Library*>(1);
    vdm_DataFunGetLibrary(m_df, &library);
    EXPECT_EQ(library, nullptr);
    expectNoReport();
    int v = 0;
    // Starts non-empty so the empty string read later proves GetString type 2 wrote it. The
    // failing type 1 call leaves it alone.
    char text[VDM_STARCCMLIB_PROGRESS] = "x";
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    // Each entry pairs a call made through the DataFun with the function name, code and detail it
    // is expected to report. Indices are refused because a new front's directory holds no
    // datasets.
    const std::vector<KitFailure> failures = {
        {"vdm_STARCCMLibOpen", SYS_ERROR_FILE, "ZPH_LIBAPI_STARCCM support not compiled",
         [&] { vdm_DataFunOpen(m_df, 0, "run.sim", VDM_STARCCMLIB_TYPE); }},
        {"vdm_STARCCMLibReadDataset", SYS_ERROR_VALUE, "idst= 0", [&] { vdm_DataFunReadDataset(m_df, 0, nullptr); }},
        {"vdm_STARCCMLibAppend", SYS_ERROR_OPERATION, "Library not open",
         [&] { vdm_DataFunAppend(m_df, "more.sim", VDM_STARCCMLIB_TYPE); }},
        {"vdm_STARCCMLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
        {"vdm_STARCCMLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 0); }},
        {"vdm_STARCCMLibSetStatus", SYS_ERROR_VALUE, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
        {"vdm_STARCCMLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { vdm_DataFunGetInteger(m_df, 2, &v); }},
        {"vdm_STARCCMLibGetString", SYS_ERROR_ENUM, "type= 1", [&] { vdm_DataFunGetString(m_df, 1, text); }},
        {"vdm_STARCCMLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
         [&] { vdm_DataFunGetNumEntities(m_df, 2, &v); }},
        {"vdm_STARCCMLibInqDataset", SYS_ERROR_VALUE, "idst= 0",
         [&] { vdm_DataFunInqDataset(m_df, 0, name, &length, &rows, &columns, &type); }},
    };
    expectFailures(failures, m_lib);
    EXPECT_EQ(m_lib->open, 0) << "the front never becomes open";
    // Mode 1 takes 4. Option bits 0x10 and 0x10000 set the double-precision and 0x10000 flags.
    // Status 1 is accepted while closed.
    vdm_DataFunSetMode(m_df, 1, 4);
    vdm_DataFunSetOptions(m_df, 0x10 | 0x10000);
    vdm_DataFunSetStatus(m_df, 1);
    expectNoReport();
    EXPECT_EQ(m_lib->mode1, 4);
    EXPECT_EQ(m_lib->doubleprec, 1);
    EXPECT_EQ(m_lib->option10000, 1);
    int state = -1;
    // State and progress are still as Construct zeroed them.
    vdm_DataFunGetInteger(m_df, 1, &state);
    EXPECT_EQ(state, 0);
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "");
    // Were it open, a connectivity could not be given any more (the text is its own).
    m_lib->open = 1;
    vdm_DataFunSetConnect(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_STARCCMLibSetConnect", SYS_ERROR_OPERATION, "Connect previous set");
    m_lib->open = 0;
}

// A data base appended to an open library fails with code 6 and leaves the library's
// datasets as they were.
class StarccmAppend : public Plot3dLibTest
{
};

// The front must be registered before the multiplexer can make a member for the appended path.
TEST_F(StarccmAppend, AppendingFailsAndChangesNothing)
{
    vdm_STARCCMLibPlexRegister();
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_STARCCM), 1);
    p3dtest::Writer w;
    read(p3dtest::grid(w, {{2, 2, 2}}, 3));
    const int before = numDatasets();
    // The content is never read, because vdm_STARCCMLibOpen ignores its path.
    const std::string sim = write("run.sim", "anything");
    vdm_DataFunAppend(m_df, sim.c_str(), VDM_STARCCMLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    // Code 6 is SYS_ERROR_FILE. The front's failure is reported first, then the PLOT3D append's
    // with the path.
    EXPECT_EQ(takeReports(), "vdm_STARCCMLibOpen|6|ZPH_LIBAPI_STARCCM support not compiled\n"
                             "vdm_PLOT3DLibAppend|6|filename= " +
                                 sim + "\n");
    EXPECT_EQ(numDatasets(), before);
    // The library reads on as before.
    EXPECT_EQ(values<int>("PARAMETER.INT.T")[0], 8);
}

} // namespace

} // namespace starccm_library_test
