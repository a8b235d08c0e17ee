// The universal-file library's object and operations: the descriptor table, the interface
// slots, open and close with their failures, the queries, a given connectivity and files
// appended through the multiplexer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/tests/IdeasTestFiles.h"
#include "kit/formats/ideas/vdm_SDRCElemTable.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/tests/KitTestLibrary.h"

namespace ideas_library_test {

namespace {

using namespace unvtest;

TEST(IdeasDescriptorTable, RowsAsTheFormatDescribesThem)
{
    // Descriptor 197 has no row, so the lookup gives null for it instead of a row.
    EXPECT_EQ(vdm_SDRCElemRowOf(197), nullptr);
    // Descriptor, then shape, maxi, maxj, maxk, kind, planar, map, coordinate system.
    const int rows[][9] = {
        {1, 0, 0, 0, 0, 10, 0, 0, 0},     {2, 0, 0, 0, 0, 0, 0, 0, 0},      {11, 1, 0, 0, 0, 5, 0, 0, 0},
        {25, 1, 4, 0, 0, 4, 0, 0, 0},     {43, 2, 4, 0, 0, 1, 2, 2, 0},     {55, 3, 3, 0, 0, 1, 1, 1, 0},
        {63, 2, 4, 0, 0, 2, 0, 2, -9},    {96, 3, 4, 0, 0, 2, 0, 2, -1},    {71, 3, 0, 0, 0, 3, 0, 0, 0},
        {74, 2, 0, 0, 0, 3, 0, 0, 0},     {85, 3, 3, 0, 0, 1, 3, 1, 0},     {102, 6, 3, 0, 2, 1, 0, 3, 0},
        {106, 7, 4, 0, 2, 1, 0, 4, 0},    {118, 4, 3, 0, 0, 1, 0, 1, 0},    {125, 5, 4, 0, 0, 1, 0, 2, 0},
        {126, 4, 4, 0, 0, 1, 0, 5, 0},    {142, 0, 1, 0, 0, 9, 0, 0, 0},    {152, 0, 1, 0, 0, 7, 0, 0, 0},
        {161, 0, 0, 0, 0, 13, 0, 0, 0},   {172, 1, 3, 0, 0, 2, 3, 0, 0},    {181, 0, 0, 0, 0, 11, 0, 0, 0},
        {196, 1, 0, 0, 0, 10, 0, 0, 0},   {190, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // SCOPED_TRACE tags each failure with the descriptor, so a mismatch among the 23 listed rows
    // names its row.
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        const vdm_SDRCElemRow* row = vdm_SDRCElemRowOf(r[0]);
        // ASSERT_NE leaves the whole test on a missing row, so the field reads below never go
        // through a null pointer.
        ASSERT_NE(row, nullptr);
        // The fields are gathered in the order of the expectation's columns 1 to 8, so got[k]
        // pairs with r[k + 1].
        const int got[8] = {row->shape, row->maxi, row->maxj, row->maxk, row->kind, row->planar, row->map, row->csys};
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(got[k], r[k + 1]) << "column " << k;
    }
    // 0 and below count as 1; 81 rows are listed, maxj is 0 everywhere.
    EXPECT_EQ(vdm_SDRCElemRowOf(0), vdm_SDRCElemRowOf(1));
    // Zero and negative descriptors map to the very row of descriptor 1; the pointers themselves
    // are compared.
    EXPECT_EQ(vdm_SDRCElemRowOf(-5), vdm_SDRCElemRowOf(1));
    int listed = 0;
    // Every row from 1 to VDM_SDRCELEM_NUMROWS is visited, and a row counts as listed only when
    // its kind is nonzero. Rows 2 and 190 above have kind 0, so they are in range but not counted.
    for (int d = 1; d <= VDM_SDRCELEM_NUMROWS; ++d) {
        const vdm_SDRCElemRow* row = vdm_SDRCElemRowOf(d);
        listed += row->kind != 0;
        EXPECT_EQ(row->maxj, 0) << d;
    }
    EXPECT_EQ(listed, 81);
}

// Adds nothing to IdeasLibFixture, whose m_df, m_lib, m_dir and helpers the tests below use; it
// gives the tests their own suite name.
class IdeasLibraryTest : public IdeasLibFixture
{
};

TEST_F(IdeasLibraryTest, SlotsAndTheirFailures)
{
    // These 24 slots are filled in the data function, and the 9 below are left empty; together
    // they cover slots 1 to 33.
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 28, 29, 30, 33})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 1) << slot;
    for (int slot : {5, 8, 10, 12, 21, 22, 27, 31, 32})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;

    // Mode 3 is out of range, so the call leaves SYS_ERROR_ENUM and a report naming the mode.
    // Modes 1 and 2 then set fillmode and keepconnect.
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_SDRCLibSetMode", SYS_ERROR_ENUM, "mode= 3");
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetMode(m_df, 2, 1);
    EXPECT_EQ(m_lib->fillmode, 1);
    EXPECT_EQ(m_lib->keepconnect, 1);
    vdm_DataFunSetMode(m_df, 2, 0);
    // One options value turns on all three flags checked below. It is set back to 0 so that the
    // open further down reads with no options.
    vdm_DataFunSetOptions(m_df, 0x100014);
    EXPECT_EQ(m_lib->indexsets, 1);
    EXPECT_EQ(m_lib->doubleprec, 1);
    EXPECT_EQ(m_lib->complexasone, 1);
    vdm_DataFunSetOptions(m_df, 0);
    // The four parameters land in renumber[0] to renumber[3]; the fourth, 4, is checked in
    // renumber[3].
    vdm_DataFunSetParams(m_df, 1, 2, 3, 4);
    EXPECT_EQ(m_lib->renumber[3], 4);
    int value = -1;
    // Integer query 1 gives the state: NEW before any open and COMPLETE after one. Type 2 is
    // rejected with a report naming it.
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_SDRCLIB_STATE_NEW);
    vdm_DataFunGetInteger(m_df, 2, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_SDRCLibGetInteger", SYS_ERROR_ENUM, "type= 2");
    char text[VDM_SDRCLIB_PROGRESS];
    // String query type 1 is rejected with SYS_ERROR_ENUM.
    vdm_DataFunGetString(m_df, 1, text);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_SDRCLibGetString", SYS_ERROR_ENUM, "type= 1");
    // Entity type 2 is rejected; types 1 and 4 are counted in the test on a given connectivity.
    vdm_DataFunGetNumEntities(m_df, 2, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_SDRCLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    // Before any open, both close and append fail with SYS_ERROR_OPERATION and "Library not open".
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, "a.unv", VDM_SDRCLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibAppend", SYS_ERROR_OPERATION, "Library not open");

    // Open: domains, types and files.
    const std::string path = m_dir + "/main.unv";
    ASSERT_TRUE(KitTestWriteFile(path, MainText()));
    // Domain 1 is refused. Domain -1 further down opens, and the library records it as domain 0.
    vdm_DataFunOpen(m_df, 1, path.c_str(), VDM_SDRCLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    // Type 9 is not the library's type, so the open fails with SYS_ERROR_ENUM before the file is
    // looked at.
    vdm_DataFunOpen(m_df, 0, path.c_str(), 9);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_SDRCLibOpen", SYS_ERROR_ENUM, "type= 9");
    const std::string missing = m_dir + "/missing.unv";
    // A missing file fails with SYS_ERROR_FILE, and the report carries the full file name.
    // opentype stays 0, so the library is still closed.
    vdm_DataFunOpen(m_df, 0, missing.c_str(), VDM_SDRCLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_SDRCLibOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
    EXPECT_EQ(m_lib->opentype, 0);
    vdm_DataFunOpen(m_df, -1, path.c_str(), VDM_SDRCLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->domain, 0);
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, VDM_SDRCLIB_STATE_COMPLETE);
    vdm_Library* library = nullptr;
    // The library object handed back is the one the universal-file library holds in its library
    // member.
    vdm_DataFunGetLibrary(m_df, &library);
    EXPECT_EQ(library, m_lib->library);

    // While open.
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibOpen", SYS_ERROR_OPERATION, "Library already open");
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibSetStatus", SYS_ERROR_OPERATION, "status= 2");
    vdm_DataFunSetConnect(m_df, connect());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_SDRCLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
    // Dataset indices run from 0 to count - 1, so count itself fails with SYS_ERROR_VALUE and a
    // report naming the index.
    const int count = numDatasets();
    float buffer[4];
    vdm_DataFunReadDataset(m_df, count, buffer);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_SDRCLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(count)).c_str());
    // length starts at 7 so that the overwrite is visible. Index -1 sets it to -2 and also raises
    // the error.
    std::int64_t length = 7;
    vdm_DataFunReadDatasetCols(m_df, -1, 0, nullptr, buffer, &length);
    EXPECT_EQ(length, -2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_SDRCLibReadDatasetCols", SYS_ERROR_VALUE, "idst= -1");
    // A successful close clears opentype, the connectivity and the dataset count.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->connect, nullptr);
    EXPECT_EQ(m_lib->numdatasets, 0);

    // Another status only keeps the name: no file is read nor closed.
    vdm_DataFunSetStatus(m_df, 0);
    vdm_DataFunOpen(m_df, 0, missing.c_str(), VDM_SDRCLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(std::string(m_lib->filename), missing);
    EXPECT_EQ(m_lib->file->stream, nullptr);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
}

TEST_F(IdeasLibraryTest, TheConnectivityOutlivesTheLibraryWhenAskedFor)
{
    // With mode 2 at 1, the connectivity built by the open survives the close. The test must end
    // it itself with vis_ConnectEnd.
    vdm_DataFunSetMode(m_df, 2, 1);
    ASSERT_EQ(open(MainText()), 0);
    vis_Connect* kept = connect();
    vdm_DataFunClose(m_df);
    int n = 0, e = 0;
    vis_ConnectInq(kept, &n, &e);
    EXPECT_EQ(n, 19);
    vis_ConnectEnd(kept);
    // Reopened, the library forgets the earlier file's groups and systems.
    vdm_DataFunSetMode(m_df, 2, 0);
    // A file of two nodes and one element, with no groups, systems or units, is opened on the same
    // library object. It shows that the earlier open's state was dropped at close.
    Text t;
    t.dataset(2411, {I10({1, 0, 0, 0}), E25({0, 0, 0}), I10({2, 0, 0, 0}), E25({1, 0, 0})});
    t.dataset(2412, {I10({1, 11, 1, 1, 1, 2}), I10({0, 0, 0}), I10({1, 2})});
    ASSERT_EQ(open(t.text), 0);
    EXPECT_EQ(m_lib->numelemgroups, 0);
    EXPECT_EQ(m_lib->numcoordsys, 0);
    EXPECT_EQ(datasetIndex("SET.ELEM.T:1"), -1);
    EXPECT_EQ(datasetIndex("CSYS.T"), -1);
    EXPECT_EQ(m_lib->units, nullptr);
}

TEST_F(IdeasLibraryTest, AGivenConnectivityReplacesTheFilesModel)
{
    ASSERT_EQ(open(MainText()), 0);
    vis_Connect* c = connect();

    // A second library and data function are made and ended here, apart from the fixture's, which
    // still holds the main file. df is ended before other.
    vdm_SDRCLib* other = vdm_SDRCLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_SDRCLibDataFun(other, df);
    vdm_DataFunSetConnect(df, c);
    Text t;
    t.dataset(151, {"Results only", "", "", "", "", "Solver", "01-Jan-24   10:00:00"});
    t.dataset(2411, {I10({1, 0, 0, 0}), E25({0, 0, 0})}); // not read: the model is given
    t.dataset(2414, ResultHeader().lines2414());
    const std::string path = m_dir + "/results.unv";
    ASSERT_TRUE(KitTestWriteFile(path, t.text));
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();
    int value = 0;
    // The counts come from the given connectivity: 19 nodes for entity type 1 and 4 elements for
    // type 4.
    vdm_DataFunGetNumEntities(df, 1, &value);
    EXPECT_EQ(value, 19);
    vdm_DataFunGetNumEntities(df, 4, &value);
    EXPECT_EQ(value, 4);
    vdm_DataFunGetInteger(df, 1, &value);
    EXPECT_EQ(value, VDM_SDRCLIB_STATE_COMPLETE);
    int id = 0;
    // Node index 19 has id 301, so the node ids also follow the given model.
    vis_IdTranGetId(other->nodeids, 19, &id);
    EXPECT_EQ(id, 301);
    char text[VIS_GPROP_TEXT] = {};
    // The first text line of dataset 151 becomes string value 3 of the general properties.
    vis_GPropValueString(other->gprop, 3, text);
    EXPECT_STREQ(text, "Results only");
    // No shared library: its own flags, none set (the model was renumbered already).
    ASSERT_NE(other->flipflags, nullptr);
    EXPECT_EQ(other->ownflipflags, 1);
    EXPECT_EQ(other->flipflags[1], 0);
    vis_Connect* in = nullptr;
    vdm_DataFunGetObject(df, &in);
    EXPECT_EQ(in, c);
    // Closing df and ending both objects leaves c alive; the inquiry below still finds its 4
    // elements.
    vdm_DataFunClose(df);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    vdm_DataFunEnd(df);
    vdm_SDRCLibEnd(other);
    // The given connectivity stays its owner's.
    int n = 0, e = 0;
    vis_ConnectInq(c, &n, &e);
    EXPECT_EQ(e, 4);
}

// The multiplexer's memory members in these tests: the kit's test library with one dataset.
void* MemberBegin()
{
    // The build callback publishes one float dataset of three values, 1, 2 and 3, under the name
    // "D.N:5:1".
    KitTestLib* lib = KitTestLibBegin();
    lib->build = [](KitTestLib* l) {
        const float a[3] = {1.f, 2.f, 3.f};
        KitTestLibPublish(l, "D.N:5:1", 3, 1, SYS_FLOAT, a);
    };
    return lib;
}

// Hooks the test library into the data function that the multiplexer hands over for the member.
void MemberInstall(void* library, vdm_DataFun* datafun)
{
    KitTestLibDataFun(static_cast<KitTestLib*>(library), datafun);
}

void MemberEnd(void* library)
{
    KitTestLibEnd(static_cast<KitTestLib*>(library));
}

TEST_F(IdeasLibraryTest, AppendedFilesAreReadThroughTheMultiplexer)
{
    // The universal-file format and the memory format are registered here. Both are unregistered
    // with nullptr at the end, so that later tests start without them.
    vdm_SDRCLibPlexRegister();
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_SDRC), 1);
    vdm_PlexFormat format = {};
    format.begin = MemberBegin;
    format.install = MemberInstall;
    format.end = MemberEnd;
    vdm_PlexRegister(VDM_PLEX_MEMORY, &format);

    // The fill mode and renumber parameter are set before the open, so that their copies in the
    // appended library can be checked.
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetParams(m_df, 1, 10, 0, 0);
    ASSERT_EQ(open(MainText()), 0);
    const int base = numDatasets();
    ASSERT_GT(base, 0);

    // A universal file of results: its library shares this one's model and flip flags.
    Text t;
    t.dataset(151, {"Appended", "", "", "", "", "Solver", "01-Jan-24   10:00:00"});
    t.dataset(2414, ResultHeader().lines2414());
    const std::string results = m_dir + "/results.unv";
    ASSERT_TRUE(KitTestWriteFile(results, t.text));
    // The first append creates the multiplexer, and plexbase records the dataset count at that
    // moment. The member library shares this library's connectivity and flip flags without owning
    // them, and it copies the fill mode and renumber values.
    vdm_DataFunAppend(m_df, results.c_str(), VDM_SDRCLIB_TYPE);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    ASSERT_NE(m_lib->plex, nullptr);
    EXPECT_EQ(m_lib->plexbase, base);
    vdm_PlexMember* member = nullptr;
    vsy_ListGet(m_lib->plex->members, 0, reinterpret_cast<void**>(&member));
    ASSERT_NE(member, nullptr);
    auto* appended = static_cast<vdm_SDRCLib*>(member->library);
    EXPECT_EQ(appended->shared, m_lib);
    EXPECT_EQ(appended->connect, m_lib->connect);
    EXPECT_EQ(appended->flipflags, m_lib->flipflags);
    EXPECT_EQ(appended->ownflipflags, 0);
    EXPECT_EQ(appended->fillmode, 1);
    EXPECT_EQ(appended->renumber[1], 10);

    // A member with a dataset: its index comes after the library's own.
    vdm_DataFunAppend(m_df, "member.test", VDM_PLEX_MEMORY);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(numDatasets(), base + 1);
    float values[3] = {};
    // values[2] reads 3, the last of the three floats published by MemberBegin.
    vdm_DataFunReadDataset(m_df, base, values);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(values[2], 3.f);
    int ints[200] = {};
    // A dataset of the main file is still read from the library itself after the appends; its
    // first integer is 19.
    vdm_DataFunReadDataset(m_df, datasetIndex("PARAMETER.INT.T"), ints);
    EXPECT_EQ(ints[0], 19);
    // A format nothing registered leaves the directory as it was.
    vdm_DataFunAppend(m_df, "other.fil", 9);
    const int code = vdm_DataFunError(m_df);
    EXPECT_NE(code, 0);
    expectReport("vdm_SDRCLibAppend", code, "filename= other.fil");
    EXPECT_EQ(numDatasets(), base + 1);
    // The close also ends the multiplexer and its members, leaving plex null.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->plex, nullptr);
    vdm_PlexRegister(VDM_PLEX_MEMORY, nullptr);
    vdm_PlexRegister(VDM_PLEX_SDRC, nullptr);
}

} // namespace

} // namespace ideas_library_test
