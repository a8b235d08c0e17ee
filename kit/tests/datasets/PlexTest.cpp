/*
 * Checks the plex, which appends the datasets of member libraries to a host library and sends each
 * read by global index to the member that covers it. SetUp registers five test member formats
 * built on KitTestLib. Each member's build callback publishes datasets from the `files` table, and
 * the format hooks write into the shared `seen` record, so tests can check the order of begin,
 * connect, object, release, reopen and end calls. The host library starts with 120 datasets and
 * the plex offset is set to that count, so the first member appended covers index 120 onward.
 * Tests then compare slot counts, offsets, member fields, the `last` member, error flags and
 * reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace plex_test {

namespace {

// Members are test libraries. The files they can open, with their number of datasets;
// dataset d of a file holds the values base + d and base + d + 0.5, where base is 1000
// times the file's position in the table. Any other name fails to open like a missing file.
std::map<std::string, int> files;

// What the member formats saw, in order.
struct Seen
{
    // EndMember sets the matching entry to nullptr instead of erasing it, so positions stay in
    // begin order and `.at(n)` still finds the n-th member begun, failed ones included.
    std::vector<KitTestLib*> members;      // as begun
    std::vector<std::string> events;       // "connect <file>", "object <file>", "release <file>", ...
    int ended = 0;
    int endedOpen = 0;                     // members still open when ended
    // Two ints are pushed per read, index then ncols, so {7, 3} is one read of member index 7 over
    // 3 columns.
    std::vector<int> colReads;             // index and column count of each column read
};
// The format hooks are plain function pointers that capture nothing, so they can only record into
// this global; SetUp resets it before each test.
Seen seen;

float BaseOf(const std::string& file)
{
    int position = 0;
    for (const auto& f : files) {
        if (f.first == file)
            break;
        ++position;
    }
    return 1000.0f * static_cast<float>(position);
}

// A member whose library is not set yet is reported as "?".
std::string FileOf(void* library)
{
    const KitTestLib* lib = static_cast<KitTestLib*>(library);
    return lib->library ? lib->library->name : std::string("?");
}

// The build lambda captures nothing and reads `files` and BaseOf. For an unknown name it sets ierr
// to SYS_ERROR_FILE, reports, and publishes nothing. For a known name it publishes one 2-value
// float dataset per entry and tags each with a Contents attribute holding the file name.
void* BeginMember()
{
    KitTestLib* lib = KitTestLibBegin();
    lib->build = [](KitTestLib* l) {
        const std::string name = l->library->name;
        const auto it = files.find(name);
        if (it == files.end()) {
            l->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf("KitTestLibOpen", SYS_ERROR_FILE, "filename= %s", name.c_str());
            return;
        }
        const float base = BaseOf(name);
        for (int d = 0; d < it->second; ++d) {
            const float v[2] = {base + static_cast<float>(d), base + static_cast<float>(d) + 0.5f};
            // Names are one-based, so d = 15 becomes "D.N:16" with values base + 15 and base +
            // 15.5.
            vdm_Dataset* ds = KitTestLibPublish(l, ("D.N:" + std::to_string(d + 1)).c_str(), 2, 1, SYS_FLOAT, v);
            if (ds)
                KitTestLibAddText(ds, "Contents", name.c_str());
        }
    };
    seen.members.push_back(lib);
    return lib;
}

// The open state is read before KitTestLibEnd, so endedOpen counts members that reached their end
// without being closed first.
void EndMember(void* library)
{
    KitTestLib* lib = static_cast<KitTestLib*>(library);
    ++seen.ended;
    seen.endedOpen += lib->open ? 1 : 0;
    for (KitTestLib*& m : seen.members)
        if (m == lib)
            m = nullptr;
    KitTestLibEnd(lib);
}

// The column count is written back through value so tests can see that the member's result reaches
// the plex caller.
void ReadCols(void* owner, int index, int ncols, const int*, void*, std::int64_t* value)
{
    seen.colReads.push_back(index);
    seen.colReads.push_back(ncols);
    *value = ncols;
    (void)owner;
}

// Only the native format installs this, so column reads on every other format fall to whatever the
// default operations do.
void InstallWithCols(void* library, vdm_DataFun* df)
{
    KitTestLibDataFun(static_cast<KitTestLib*>(library), df);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASETCOLS, ReadCols);
}

void Install(void* library, vdm_DataFun* df)
{
    KitTestLibDataFun(static_cast<KitTestLib*>(library), df);
}

// Nothing is written to the output buffer, so the caller's prefilled values stay and the failure
// shows only through ierr and the report.
void FailingRead(void* owner, int index, void*)
{
    KitTestLib* lib = static_cast<KitTestLib*>(owner);
    lib->ierr = SYS_ERROR_FILE;
    vsy_ErrorReportf("KitTestLibReadDataset", SYS_ERROR_FILE, "Read error, idst= %d", index);
}

void InstallFailingRead(void* library, vdm_DataFun* df)
{
    KitTestLibDataFun(static_cast<KitTestLib*>(library), df);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, FailingRead);
}

// The number of members begun so far is recorded, not the connectivity, so "connect 2" means the
// second member begun received it.
void SetConnect(void* library, vis_Connect*)
{
    seen.events.push_back("connect " + std::to_string(seen.members.size()));
    (void)library;
}

// The object is read as an int, which is what the tests pass.
void SetObject(void* library, void* object)
{
    seen.events.push_back("object " + std::to_string(*static_cast<int*>(object)));
    (void)library;
}

void ReleaseFile(void* library)
{
    seen.events.push_back("release " + FileOf(library));
}

void ReopenFile(void* library)
{
    seen.events.push_back("reopen " + FileOf(library));
}

// Every code SetUp registers; TearDown unregisters each so no format outlives its test.
const int kFormats[] = {VDM_PLEX_NATIVE, VDM_PLEX_MEMORY, VDM_PLEX_SDRC, VDM_PLEX_FLUENT, VDM_PLEX_PLOT3D};

class KitPlexTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The table and the record are both reset here because tests such as
        // AllocationFailuresLeaveNoTrace replace the table.
        files = {{"a.res", 30}, {"b.res", 5}, {"f1.cas", 3}, {"f2.cas", 3}, {"empty.res", 0}};
        seen = Seen();
        // Formats as the members' table gives them: native takes the connectivity, memory
        // nothing, I-DEAS the connectivity and the object, Fluent the connectivity, the
        // object and the release of its file; PLOT3D stands for a member that cannot read.
        const vdm_PlexFormat native = {BeginMember, InstallWithCols, EndMember, SetConnect, nullptr, nullptr,
                                       nullptr};
        const vdm_PlexFormat memory = {BeginMember, Install, EndMember, nullptr, nullptr, nullptr, nullptr};
        const vdm_PlexFormat sdrc = {BeginMember, Install, EndMember, SetConnect, SetObject, nullptr, nullptr};
        const vdm_PlexFormat fluent = {BeginMember, Install,   EndMember, SetConnect,
                                       SetObject,   ReleaseFile, ReopenFile};
        const vdm_PlexFormat failing = {BeginMember, InstallFailingRead, EndMember, SetConnect, nullptr, nullptr,
                                        nullptr};
        vdm_PlexRegister(VDM_PLEX_NATIVE, &native);
        vdm_PlexRegister(VDM_PLEX_MEMORY, &memory);
        vdm_PlexRegister(VDM_PLEX_SDRC, &sdrc);
        vdm_PlexRegister(VDM_PLEX_FLUENT, &fluent);
        vdm_PlexRegister(VDM_PLEX_PLOT3D, &failing);

        // The host library gets 120 datasets, S.EL:1 to S.EL:120 in slots 0 to 119, before any
        // member is appended.
        lib = vdm_LibraryBegin();
        ASSERT_NE(lib, nullptr);
        vdm_LibraryDef(lib, "model.test", 99);
        for (int d = 0; d < 120; ++d) {
            vdm_Dataset* ds = vdm_DatasetBegin();
            vdm_DatasetDef(ds, ("S.EL:" + std::to_string(d + 1)).c_str(), 6, 6, 1, SYS_FLOAT);
            vdm_LibraryAddDataset(lib, ds);
        }
        ASSERT_EQ(lib->numslots, 120);
        plex = vdm_PlexBegin();
        ASSERT_NE(plex, nullptr);
        // With the offset at 120, a first member of 30 datasets fills slots 120 to 149.
        vdm_PlexSetOffset(plex, lib->numslots);
    }
    void TearDown() override
    {
        vdm_PlexEnd(plex);
        vdm_LibraryEnd(lib);
        for (int code : kFormats)
            vdm_PlexRegister(code, nullptr);
        KitTest::TearDown();
    }
    // Gives an empty string when the slot has no dataset or the dataset has no name.
    std::string NameAt(int index)
    {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib, index, &ds);
        return ds && ds->name ? ds->name : "";
    }
    // Reads the first Contents attribute of the slot; text stays empty when none is found.
    std::string ContentsAt(int index)
    {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib, index, &ds);
        int found = 0;
        int a = -1;
        vdm_DatasetSearchAttribute(ds, "Contents", 1, &a, &found);
        char text[VDM_ATTRIBUTE_VALUE] = "";
        if (found == 1)
            vdm_LibraryGetAttValue(lib, index, a, text);
        return text;
    }
    // Position in the plex's member list, used to compare against plex->last.
    vdm_PlexMember* MemberAt(int position)
    {
        void* object = nullptr;
        vsy_ListGet(plex->members, position, &object);
        return static_cast<vdm_PlexMember*>(object);
    }
    // Prefilled with -1 so a read that writes nothing shows as {-1, -1}.
    std::vector<float> Read(int index)
    {
        std::vector<float> v = {-1.0f, -1.0f};
        vdm_PlexReadDataset(plex, index, v.data());
        return v;
    }
    vdm_Library* lib = nullptr;
    vdm_Plex* plex = nullptr;
};

using Floats = std::vector<float>;
using Events = std::vector<std::string>;

TEST_F(KitPlexTest, AppendedDatasetsFollowTheLibrarysOwnAndReadsReachTheirMember)
{
    vdm_PlexSetMode(plex, 1, 1);
    // A second mode call does not reach the member: the member keeps mode1 = 1.
    vdm_PlexSetMode(plex, 2, 7); // only mode 1 is kept
    vdm_PlexSetOptions(plex, 0x402000);
    vdm_PlexSetStatus(plex, 1, 5, 0, 3);
    vdm_PlexAppend(plex, nullptr, lib, "a.res", VDM_PLEX_NATIVE);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    expectNoReport();
    EXPECT_EQ(lib->numslots, 150);
    EXPECT_EQ(plex->offset, 150);
    EXPECT_EQ(plex->nummembers, 1);
    EXPECT_EQ(NameAt(119), "S.EL:120");
    EXPECT_EQ(NameAt(120), "D.N:1");
    EXPECT_EQ(NameAt(135), "D.N:16");
    EXPECT_EQ(ContentsAt(149), "a.res");

    KitTestLib* a = seen.members.at(0);
    // The first member gets domain -2 and the second -3, as checked below.
    EXPECT_EQ(a->domain, -2);
    EXPECT_EQ(a->type, VDM_PLEX_NATIVE);
    EXPECT_EQ(a->mode1, 1);
    EXPECT_EQ(a->options, 0x402000);
    EXPECT_EQ(a->params[0], 1);
    EXPECT_EQ(a->params[1], 5);
    EXPECT_EQ(a->params[2], 0);
    EXPECT_EQ(a->params[3], 3);

    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_MEMORY);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    EXPECT_EQ(seen.members.at(1)->domain, -3);
    EXPECT_EQ(lib->numslots, 155);
    EXPECT_EQ(plex->offset, 155);
    EXPECT_EQ(NameAt(152), "D.N:3");
    EXPECT_EQ(ContentsAt(152), "b.res");

    const float baseA = BaseOf("a.res");
    const float baseB = BaseOf("b.res");
    // 135 - 120 = 15, so the zero-based member dataset 15, "D.N:16", with value baseA + 15.
    EXPECT_EQ(Read(135), (Floats{baseA + 15, baseA + 15.5f}));
    // last names the member of the most recent read, so the next read of the same member can skip
    // the search.
    EXPECT_EQ(plex->last, MemberAt(0));
    EXPECT_EQ(Read(120), (Floats{baseA, baseA + 0.5f}));
    EXPECT_EQ(Read(149), (Floats{baseA + 29, baseA + 29.5f}));
    // 150 is the first slot of the b.res member: 150 - 150 = 0, so its first dataset.
    EXPECT_EQ(Read(150), (Floats{baseB, baseB + 0.5f}));
    EXPECT_EQ(Read(152), (Floats{baseB + 2, baseB + 2.5f}));
    EXPECT_EQ(plex->last, MemberAt(1));
    // Three reads went to the first member: 135, 120 and 149.
    EXPECT_EQ(a->reads, 3);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    expectNoReport();

    // A member without datasets takes none and covers no index.
    vdm_PlexAppend(plex, nullptr, lib, "empty.res", VDM_PLEX_MEMORY);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    EXPECT_EQ(plex->nummembers, 3);
    EXPECT_EQ(lib->numslots, 155);
    // The empty member covers no slot, so 155 is past every member.
    EXPECT_EQ(Read(155), (Floats{-1, -1}));
    expectReport("vdm_PlexReadDataset", SYS_ERROR_VALUE, "idst= 155");
    // Reading the flag clears it before TearDown.
    vsy_ObjectError(plex);
}

TEST_F(KitPlexTest, AnIndexNoMemberHoldsIsAValueError)
{
    vdm_PlexAppend(plex, nullptr, lib, "a.res", VDM_PLEX_NATIVE);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    // 150 is one past the member's last slot, 119 is the host's own dataset below the members, and
    // 0 and -1 lie below both.
    for (int index : {200, 150, 119, 0, -1}) {
        EXPECT_EQ(Read(index), (Floats{-1, -1})) << index;
        EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_VALUE) << index;
        expectReport("vdm_PlexReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
    }
    // Failed reads leave last unset and never call the member.
    EXPECT_EQ(plex->last, nullptr);
    EXPECT_EQ(seen.members.at(0)->reads, 0);

    std::int64_t value = -1;
    const int cols[2] = {1, 2};
    // An index outside every member fails before any member is called: value stays -1 and ReadCols
    // records nothing.
    vdm_PlexReadDatasetCols(plex, 150, 2, cols, nullptr, &value);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_VALUE);
    expectReport("vdm_PlexReadDatasetCols", SYS_ERROR_VALUE, "idst= 150");
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(seen.colReads.empty());
}

TEST_F(KitPlexTest, ColumnReadsGoToTheMembersColumnOperation)
{
    vdm_PlexAppend(plex, nullptr, lib, "a.res", VDM_PLEX_NATIVE);
    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_MEMORY);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    std::int64_t value = 0;
    const int cols[3] = {1, 2, 3};
    // The member sees the index relative to its first slot: 127 - 120 = 7.
    vdm_PlexReadDatasetCols(plex, 127, 3, cols, nullptr, &value);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    EXPECT_EQ(seen.colReads, (std::vector<int>{7, 3}));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(plex->last, nullptr); // column reads leave the last member read

    // The memory member has no column read: its interface object refuses.
    vdm_PlexReadDatasetCols(plex, 151, 3, cols, nullptr, &value);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_OPERATION);
    ASSERT_EQ(reports().size(), 1u);
    clearReports();
}

TEST_F(KitPlexTest, FormatsWithoutAMemberLibraryAreRefusedSilently)
{
    // 7 is no format of the table; CGNS is, but nothing registered it.
    for (int code : {7, static_cast<int>(VDM_PLEX_CGNS), 0, -1}) {
        vdm_PlexAppend(plex, nullptr, lib, "a.res", code);
        EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_ENUM) << code;
        expectNoReport();
    }
    EXPECT_EQ(lib->numslots, 120);
    EXPECT_EQ(plex->nummembers, 0);
    EXPECT_EQ(plex->offset, 120);
    EXPECT_TRUE(seen.members.empty());

    EXPECT_FALSE(vdm_PlexIsRegistered(VDM_PLEX_CGNS));
    EXPECT_TRUE(vdm_PlexIsRegistered(VDM_PLEX_NATIVE));
    const vdm_PlexFormat any = {BeginMember, Install, EndMember, nullptr, nullptr, nullptr, nullptr};
    // Registering code 7 is refused with a report, as is a format missing its end hook; neither
    // becomes registered.
    vdm_PlexRegister(7, &any);
    expectReport("vdm_PlexRegister", SYS_ERROR_ENUM, "type= 7");
    const vdm_PlexFormat incomplete = {BeginMember, Install, nullptr, nullptr, nullptr, nullptr, nullptr};
    vdm_PlexRegister(VDM_PLEX_CGNS, &incomplete);
    expectReport("vdm_PlexRegister", SYS_ERROR_VALUE, "type= 26");
    EXPECT_FALSE(vdm_PlexIsRegistered(7));
    EXPECT_FALSE(vdm_PlexIsRegistered(VDM_PLEX_CGNS));
}

TEST_F(KitPlexTest, AMemberThatCannotOpenLeavesNoTrace)
{
    // gone.res is not in the table, so the member's build fails and the plex passes on the
    // member's error.
    vdm_PlexAppend(plex, nullptr, lib, "gone.res", VDM_PLEX_NATIVE);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_FILE);
    // The member's own report only: a member that did not open is ended without a close.
    expectReport("KitTestLibOpen", SYS_ERROR_FILE, "filename= gone.res");
    EXPECT_EQ(lib->numslots, 120);
    EXPECT_EQ(plex->nummembers, 0);
    EXPECT_EQ(plex->offset, 120);
    // The failed member is still ended, once.
    EXPECT_EQ(seen.ended, 1);

    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_NATIVE);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    // The second member begun gets -2, the domain a first member gets, so the failed append used
    // up no domain.
    EXPECT_EQ(seen.members.at(1)->domain, -2); // the failed member counted for nothing
    EXPECT_EQ(lib->numslots, 125);
}

TEST_F(KitPlexTest, ConnectivityAndObjectGoToTheFormatsThatTakeThem)
{
    int connectivity = 0;
    vis_Connect* connect = reinterpret_cast<vis_Connect*>(&connectivity);
    int object = 42;
    vdm_PlexSetObject(plex, VDM_PLEX_SDRC, &object);
    // The object was set for SDRC, so this member gets both; the last append below is SDRC again
    // but the object has moved to Fluent.
    vdm_PlexAppend(plex, connect, lib, "a.res", VDM_PLEX_SDRC);   // connectivity and object
    vdm_PlexAppend(plex, connect, lib, "b.res", VDM_PLEX_NATIVE); // connectivity only
    vdm_PlexAppend(plex, connect, lib, "f1.cas", VDM_PLEX_MEMORY); // nothing
    vdm_PlexAppend(plex, nullptr, lib, "f2.cas", VDM_PLEX_NATIVE); // no connectivity to give
    vdm_PlexSetObject(plex, VDM_PLEX_FLUENT, &object);
    vdm_PlexAppend(plex, connect, lib, "a.res", VDM_PLEX_SDRC); // the object is for Fluent
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    // "connect 1", "object 42" come from member 1 (SDRC), "connect 2" from member 2 (native),
    // "connect 5" from member 5. Member 3's format has no connect hook and member 4 was given no
    // connectivity.
    EXPECT_EQ(seen.events, (Events{"connect 1", "object 42", "connect 2", "connect 5"}));
    EXPECT_EQ(plex->nummembers, 5);
    // 120 host slots plus 30, 5, 3, 3 and 30 from a.res, b.res, f1.cas, f2.cas and a.res: 191.
    EXPECT_EQ(lib->numslots, 120 + 30 + 5 + 3 + 3 + 30);
}

TEST_F(KitPlexTest, OnlyParameterOneIsKnown)
{
    // Code 2 is refused with SYS_ERROR_ENUM and leaves param1 unchanged.
    vdm_PlexSetParami(plex, 2, 1);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_ENUM);
    expectReport("vdm_PlexSetParami", SYS_ERROR_ENUM, "type= 2");
    EXPECT_EQ(plex->param1, 0);
    vdm_PlexSetParami(plex, 1, 1);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    EXPECT_EQ(plex->param1, 1);
}

TEST_F(KitPlexTest, WithParameterOneOnlyTheMemberBeingReadKeepsItsFileOpen)
{
    vdm_PlexSetParami(plex, 1, 1);
    vdm_PlexAppend(plex, nullptr, lib, "f1.cas", VDM_PLEX_FLUENT); // 120..122
    vdm_PlexAppend(plex, nullptr, lib, "f2.cas", VDM_PLEX_FLUENT); // 123..125
    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_NATIVE);  // 126..130
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    // With parameter 1 set, each Fluent member's file is released right after it is appended; the
    // native member has no release hook.
    EXPECT_EQ(seen.events, (Events{"release f1.cas", "release f2.cas"}));

    seen.events.clear();
    Read(120);
    Read(121); // the same member: nothing to do
    Read(124);
    Read(122);
    // Moving to the native member releases f1.cas. Native has no hooks, so nothing is recorded for
    // it, and the following read of 125 only reopens f2.cas.
    Read(126); // another format: its file is not released
    Read(125);
    EXPECT_EQ(seen.events, (Events{"reopen f1.cas", "release f1.cas", "reopen f2.cas", "release f2.cas",
                                   "reopen f1.cas", "release f1.cas", "reopen f2.cas"}));
    EXPECT_EQ(vsy_ObjectError(plex), 0);
}

TEST_F(KitPlexTest, WithoutParameterOneFilesStayOpen)
{
    vdm_PlexAppend(plex, nullptr, lib, "f1.cas", VDM_PLEX_FLUENT);
    vdm_PlexAppend(plex, nullptr, lib, "f2.cas", VDM_PLEX_FLUENT);
    Read(120);
    Read(124);
    Read(121);
    // Without parameter 1, no release or reopen hook is ever called.
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(vsy_ObjectError(plex), 0);
}

TEST_F(KitPlexTest, AMembersReadFailureBecomesTheFlag)
{
    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_PLOT3D);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    // 121 - 120 = 1, so the failing member is asked for its dataset 1, as the report's "idst= 1"
    // shows.
    EXPECT_EQ(Read(121), (Floats{-1, -1}));
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_FILE);
    expectReport("KitTestLibReadDataset", SYS_ERROR_FILE, "Read error, idst= 1");
    // Reading the flag cleared it, so the second read gives 0.
    EXPECT_EQ(vsy_ObjectError(plex), 0);
}

TEST_F(KitPlexTest, EndingClosesAndEndsEveryMember)
{
    vdm_PlexAppend(plex, nullptr, lib, "a.res", VDM_PLEX_NATIVE);
    vdm_PlexAppend(plex, nullptr, lib, "f1.cas", VDM_PLEX_FLUENT);
    vdm_PlexAppend(plex, nullptr, lib, "b.res", VDM_PLEX_MEMORY);
    ASSERT_EQ(plex->nummembers, 3);
    EXPECT_TRUE(seen.members.at(0)->open);
    vdm_PlexEnd(plex);
    plex = nullptr;
    EXPECT_EQ(seen.ended, 3);
    // Each member was closed before it was ended.
    EXPECT_EQ(seen.endedOpen, 0); // closed through their interface objects first
    expectNoReport();
    // The copied datasets stay in the appending library.
    EXPECT_EQ(lib->numslots, 158);
}

TEST_F(KitPlexTest, AllocationFailuresLeaveNoTrace)
{
    // The fixture's plex is ended first so only members begun inside the loop are counted against
    // ends.
    vdm_PlexEnd(plex);
    plex = nullptr;
    files = {{"a.res", 4}, {"b.res", 2}};
    // Every Begin may return null here, so each step checks its result and goes on with what it
    // has.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vdm_Library* l = vdm_LibraryBegin();
        if (!l)
            return;
        vdm_LibraryDef(l, "model.test", 99);
        for (int d = 0; d < 3; ++d) {
            vdm_Dataset* ds = vdm_DatasetBegin();
            if (!ds)
                continue;
            vdm_DatasetDef(ds, "S.EL:1", 6, 6, 1, SYS_FLOAT);
            const int before = l->numslots;
            vdm_LibraryAddDataset(l, ds);
            // The slot count not growing means the library refused the dataset, which is then
            // ended here.
            if (l->numslots == before)
                vdm_DatasetEnd(ds);
        }
        vdm_Plex* p = vdm_PlexBegin();
        if (p) {
            vdm_PlexSetOffset(p, l->numslots);
            int members = 0;
            for (const char* file : {"a.res", "b.res"}) {
                vdm_PlexAppend(p, nullptr, l, file, VDM_PLEX_NATIVE);
                if (vsy_ObjectError(p) == 0)
                    ++members;
                // Appended or not, the library holds exactly what the members cover.
                EXPECT_EQ(l->numslots, p->offset);
                EXPECT_EQ(p->nummembers, members);
            }
            if (members > 0) {
                float v[2] = {-1, -1};
                vdm_PlexReadDataset(p, p->offset - 1, v);
                vsy_ObjectError(p);
            }
            vdm_PlexEnd(p);
        }
        vdm_LibraryEnd(l);
    }));
    // Whichever allocation failed, each member begun was also ended.
    EXPECT_EQ(seen.ended, static_cast<int>(seen.members.size()));
    clearReports();
}

} // namespace

} // namespace plex_test
