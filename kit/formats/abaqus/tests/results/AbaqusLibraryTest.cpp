// The Abaqus result library: its interface object, settings and queries, opening result
// files in every form (and refusing what is not one), closing, appended files through the
// multiplexer, the output-database branch with and without a bridge, and frame counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_List.h"
#include "kit/formats/abaqus/tests/results/AbaqusLibFixture.h"
#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace abaqus_library_test {

namespace {

using namespace abqtest;

// The heading record of a file with these counts.
Record Heading(int elements, int nodes, bool swap)
{
    // Record key 1921 with seven words: release, the date split over two eight-character text
    // words, time, element count, node count and a real. OpensTheHeadingOfEveryForm expects the
    // date back as one blank-padded string, "07-Nov-2024     ", so the library has to join the two
    // words. Integer and real words are byte-swapped when swap is set, so one call builds either
    // byte order.
    return {1921, {TextW("6.23-1"), TextW("07-Nov-2"), TextW("024"), TextW("16:49:36"), IntW(elements, swap),
                   IntW(nodes, swap), RealW(1.5, swap)}};
}

// The same heading as text records. The real is given ready-formatted with a D exponent, the way
// the ASCII form writes it.
std::string AsciiHeading(int elements, int nodes)
{
    return ARec(1921, {AA("6.23-1"), AA("07-Nov-2"), AA("024"), AA("16:49:36"), AI(elements), AI(nodes),
                       AD(" 1.500000000000000D+00")});
}

// A small model in the binary form: heading, two elements, three nodes, the title.
std::string BinaryModel(bool swap, int block = 4096)
{
    // The heading must announce exactly the records that follow, 2 elements and 3 nodes, because
    // the open checks the counts (see the refusals in
    // FilesThatAreNotResultFilesOrLieAboutTheirModel).
    std::vector<Record> rs = {Heading(2, 3, swap)};
    // Element e is a two-node truss on nodes e and e+1, so element 1 spans nodes 1–2 and element 2
    // spans 2–3. Node n then sits at (n, 0, 0).
    for (int e = 1; e <= 2; ++e)
        rs.push_back({1900, {IntW(e, swap), TextW("T3D2"), IntW(e, swap), IntW(e + 1, swap)}});
    for (int n = 1; n <= 3; ++n)
        rs.push_back({1901, {IntW(n, swap), RealW(n, swap), RealW(0, swap), RealW(0, swap)}});
    // The title record comes last in the model section.
    rs.push_back({1922, {TextW("a truss")}});
    // The block size decides where records are cut. 64 bytes makes records run across blocks,
    // while 4096 is the record size the real samples report.
    return BinaryFile(rs, block, swap);
}

// AsciiFile ends each line with lineEnd, so the same records can be checked with LF and with CR
// LF.
std::string AsciiModel(const std::string& lineEnd)
{
    std::string s = AsciiHeading(2, 3);
    for (int e = 1; e <= 2; ++e)
        s += ARec(1900, {AI(e), AA("T3D2"), AI(e), AI(e + 1)});
    for (int n = 1; n <= 3; ++n)
        s += ARec(1901, {AI(n), AD(" 1.000000000000000D+00"), AD(" 0.000000000000000D+00"),
                         AD(" 0.000000000000000D+00")});
    s += ARec(1922, {AA("a truss")});
    return AsciiFile(s, lineEnd);
}

// The tests rely on the m_df, m_lib and m_dir members and on the report checks of the shared
// fixture, which is given the prefix here.
class AbaqusLibraryTest : public AbaqusLibFixture
{
protected:
    AbaqusLibraryTest() : AbaqusLibFixture("abaqus_lib_") {}

    std::string write(const std::string& bytes, const char* name = "job.fil")
    {
        const std::string path = m_dir + "/" + name;
        // EXPECT_TRUE records a failed write but lets the test go on, so the open that follows
        // reports against the returned path. Calls with the default name reuse one path.
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Opens through the interface object; the error code it leaves.
    int open(const std::string& path, int type = VDM_ABALIB_FIL)
    {
        // Domain 0 is the only one accepted; OpenRefusals shows domain 1 refused. The outcome is
        // read back from the interface object's error slot.
        vdm_DataFunOpen(m_df, 0, path.c_str(), type);
        return vdm_DataFunError(m_df);
    }
    int entities(int type)
    {
        // The -7 is left in place when the call refuses the type without writing.
        // SettingsAndQueries uses that value to mark a refusal.
        int n = -7;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }
    int phase()
    {
        int p = -7;
        // Integer query 1 reports the reading phase; -7 shows through if nothing is written.
        vdm_DataFunGetInteger(m_df, 1, &p);
        return p;
    }
    // Adds a dataset of n floats to the directory as if the scan had found it.
    void addOwnDataset(const char* name, int n)
    {
        vdm_Dataset* ds = vdm_DatasetBegin();
        // n is both the length and the row count, with a single column of floats.
        vdm_DatasetDef(ds, name, n, n, 1, SYS_FLOAT);
        vdm_LibraryAddDataset(m_lib->library, ds);
        // m_lib->numdatasets is a separate copy of the directory's count. Refreshing it keeps the
        // library's index checks and the append boundary in step with the datasets added here.
        vdm_LibraryGetNumDataset(m_lib->library, &m_lib->numdatasets);
    }

};

TEST_F(AbaqusLibraryTest, InterfaceObjectSlots)
{
    void* owner = nullptr;
    // The interface object must hand back the library it was hooked to.
    vdm_DataFunGetObj(m_df, &owner);
    EXPECT_EQ(owner, m_lib);
    // Each of the 33 slots is checked both ways: the 23 listed must be set and the other ten must
    // not be. Adding or dropping a slot in the hookup means changing this list.
    const std::vector<int> filled = {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 15, 16, 17, 19, 20, 23, 24, 25, 26, 28, 29, 30, 33};
    for (int slot = 1; slot <= 33; ++slot) {
        const bool want = std::find(filled.begin(), filled.end(), slot) != filled.end();
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), want ? 1 : 0) << "slot " << slot;
    }
    // A fresh library: read status, nothing open, nothing seen, no frame written.
    EXPECT_EQ(m_lib->status, 1);
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(m_lib->firststep, -1);
    EXPECT_EQ(m_lib->firstincr, -1);
    EXPECT_EQ(m_lib->frame, -1);
    EXPECT_EQ(phase(), 0);
    int domains = -1;
    // With nothing open, the library reports no domains.
    vdm_DataFunNumDomains(m_df, 0, 0, &domains);
    EXPECT_EQ(domains, 0);
    vis_Connect* connect = nullptr;
    vdm_DataFunGetObject(m_df, &connect);
    // Pointer equality: the interface object returns the library's own connection object and
    // directory.
    EXPECT_EQ(connect, m_lib->connect);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    EXPECT_EQ(library, m_lib->library);
    expectNoReport();
}

TEST_F(AbaqusLibraryTest, CreationFailsCleanlyWithoutMemory)
{
    // The body is repeated under injected allocation failures. A creation that still succeeds is
    // ended at once. One that returns null must leave, as its last report, a memory error named
    // ABALib with the detail "Creation Failure".
    EXPECT_TRUE(forEachAllocationFailure([this] {
        clearReports();
        vdm_ABALib* lib = vdm_ABALibBegin();
        if (lib) {
            vdm_ABALibEnd(lib);
            return;
        }
        ASSERT_FALSE(reports().empty());
        EXPECT_EQ(reports().back().name, "ABALib");
        EXPECT_EQ(reports().back().code, SYS_ERROR_MEMORY);
        EXPECT_EQ(reports().back().detail, "Creation Failure");
    }));
    clearReports();
    // Constructing into a null pointer is reported the same way as a failed allocation.
    vdm_ABALib_Construct(nullptr);
    expectReport("ABALib", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(AbaqusLibraryTest, SettingsAndQueries)
{
    // Modes 1 to 3 are stored in mode1 to mode3. Mode 4 is refused with an enum error whose detail
    // names the mode.
    vdm_DataFunSetMode(m_df, 1, 5);
    vdm_DataFunSetMode(m_df, 2, 6);
    vdm_DataFunSetMode(m_df, 3, 7);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(m_lib->mode1, 5);
    EXPECT_EQ(m_lib->mode2, 6);
    EXPECT_EQ(m_lib->mode3, 7);
    m_lib->mode2 = 0;
    vdm_DataFunSetMode(m_df, 4, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABALibSetMode", SYS_ERROR_ENUM, "mode= 4");

    // The whole option word is stored, and doubleprec is derived from it on each call. 0x80010
    // yields 1, and a later 0x2 sets it back to 0 instead of keeping it.
    vdm_DataFunSetOptions(m_df, 0x80010);
    EXPECT_EQ(m_lib->options, 0x80010u);
    EXPECT_EQ(m_lib->doubleprec, 1);
    vdm_DataFunSetOptions(m_df, 0x2);
    EXPECT_EQ(m_lib->doubleprec, 0);
    // The four parameters are stored in order as stepmode, stepoffset, incroffset and stepfourth.
    vdm_DataFunSetParams(m_df, 1, 10, 20, 30);
    EXPECT_EQ(m_lib->stepmode, 1);
    EXPECT_EQ(m_lib->stepoffset, 10);
    EXPECT_EQ(m_lib->incroffset, 20);
    EXPECT_EQ(m_lib->stepfourth, 30);
    // While the library is closed the status may change. It is put back to 1 so later steps read
    // again.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(m_lib->status, 2);
    vdm_DataFunSetStatus(m_df, 1);
    expectNoReport();

    // The counts are set directly, so the entity query is checked without opening any file.
    m_lib->numnodes = 11;
    m_lib->numelems = 4;
    struct Case
    {
        int type;
        int want; // -7: refused
    };
    // Type 1 gives the node count (11) and type 4 the element count (4), and types 2 and 3 give 0.
    // Types 0 and 5 are refused with an enum error that leaves the -7 untouched.
    for (const Case& c : {Case{1, 11}, Case{2, 0}, Case{3, 0}, Case{4, 4}, Case{0, -7}, Case{5, -7}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(entities(c.type), c.want);
        EXPECT_EQ(vdm_DataFunError(m_df), c.want == -7 ? SYS_ERROR_ENUM : 0);
        if (c.want == -7)
            expectReport("vdm_ABALibGetNumEntities", SYS_ERROR_ENUM,
                         ("entitytype= " + std::to_string(c.type)).c_str());
    }
    int flag = -7;
    // Integer type -1 yields 0 without an error, while type 2 is refused with an enum error naming
    // the type.
    vdm_DataFunGetInteger(m_df, -1, &flag);
    EXPECT_EQ(flag, 0);
    vdm_DataFunGetInteger(m_df, 2, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABALibGetInteger", SYS_ERROR_ENUM, "type= 2");
    // The progress buffer is written directly; the fixture's progress() reads it back unchanged.
    std::strcpy(m_lib->progress, "step 1, incr 2 record 3");
    EXPECT_EQ(progress(), "step 1, incr 2 record 3");
    // String type 1 is refused: the buffer keeps "kept" and an enum error is left.
    char text[VDM_ABALIB_PROGRESS] = "kept";
    vdm_DataFunGetString(m_df, 1, text);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABALibGetString", SYS_ERROR_ENUM, "type= 1");
}

TEST_F(AbaqusLibraryTest, OpensTheHeadingOfEveryForm)
{
    struct Form
    {
        const char* what;
        std::string bytes;
        int swap;
    };
    // Five encodings of the same two-element model: both byte orders, blocks small enough to split
    // records, and ASCII with both line endings. Every check below must hold for all five; only
    // swap differs.
    const std::vector<Form> forms = {{"native", BinaryModel(false), 0},
                                     {"byte-swapped", BinaryModel(true), 1},
                                     {"native, small blocks", BinaryModel(false, 64), 0},
                                     {"ASCII LF", AsciiModel("\n"), 0},
                                     {"ASCII CR LF", AsciiModel("\r\n"), 0}};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        const std::string path = write(f.bytes);
        ASSERT_EQ(open(path), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->opentype, VDM_ABALIB_FIL);
        EXPECT_STREQ(m_lib->filename, path.c_str());
        // Here the phase only has to be at or past opening.
        EXPECT_GE(phase(), VDM_ABALIB_PHASE_OPENING);
        EXPECT_EQ(entities(4), 2);
        EXPECT_EQ(entities(1), 3);
        EXPECT_EQ(m_lib->swap, f.swap);
        // The release comes back padded to eight characters. The date is joined from its two text
        // words and padded to sixteen.
        EXPECT_STREQ(m_lib->release, "6.23-1  ");
        EXPECT_STREQ(m_lib->date, "07-Nov-2024     ");
        EXPECT_STREQ(m_lib->time, "16:49:36");
        char name[VDM_LIBRARY_NAME] = {};
        int type = 0;
        // The directory carries the path and format, the connection object carries the two counts,
        // and global properties 2 and 6 carry the format code and the release.
        vdm_LibraryInq(m_lib->library, name, &type);
        EXPECT_STREQ(name, path.c_str());
        EXPECT_EQ(type, VDM_ABALIB_FIL);
        int nodes = -1, elems = -1;
        vis_ConnectInq(m_lib->connect, &nodes, &elems);
        EXPECT_EQ(nodes, 3);
        EXPECT_EQ(elems, 2);
        int code = 0;
        vis_GPropValueInteger(m_lib->gprop, 2, &code);
        EXPECT_EQ(code, VDM_ABALIB_FIL);
        char release[VIS_GPROP_TEXT] = {};
        vis_GPropValueString(m_lib->gprop, 6, release);
        EXPECT_STREQ(release, "6.23-1  ");
        EXPECT_EQ(m_lib->connmap->format, VDM_ABALIB_FIL);
        // Closing resets opentype and clears the reader and record pointers, so the next form
        // opens on a freshly closed library.
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(m_lib->opentype, 0);
        EXPECT_EQ(m_lib->reader, nullptr);
        EXPECT_EQ(m_lib->record, nullptr);
    }
}

TEST_F(AbaqusLibraryTest, RealAsciiResultFiles)
{
    // The samples live under the build's test-data directory. When the first sample reads empty,
    // the test is skipped instead of failing.
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/";
    struct Sample
    {
        const char* file;
        int elements;
        int nodes;
        const char* time;
    };
    const std::vector<Sample> samples = {{"hex_C3D8.fil", 1, 8, "16:50:01"},
                                         {"quad_CPS4R.fil", 1, 4, "16:49:36"},
                                         {"discontinuous_numbering_2D.fil", 2, 6, "17:00:24"}};
    if (ReadFile(dir + samples[0].file).empty())
        GTEST_SKIP() << "no test data";
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        ASSERT_EQ(open(dir + s.file), 0);
        EXPECT_EQ(entities(4), s.elements);
        EXPECT_EQ(entities(1), s.nodes);
        EXPECT_STREQ(m_lib->release, "6.23-1  ");
        EXPECT_STREQ(m_lib->time, s.time);
        // All three real samples use 4096-byte records in native byte order.
        EXPECT_EQ(m_lib->recordsize, 4096);
        EXPECT_EQ(m_lib->swap, 0);
        vdm_DataFunClose(m_df);
    }
}

TEST_F(AbaqusLibraryTest, OpenRefusals)
{
    const std::string path = write(BinaryModel(false));
    // A domain other than 0 is refused with an operation error.
    vdm_DataFunOpen(m_df, 1, path.c_str(), VDM_ABALIB_FIL);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    // Each type outside the supported set is refused with the type in the detail, and the library
    // stays closed.
    for (int type : {0, -1, 7, 13}) {
        EXPECT_EQ(open(path, type), SYS_ERROR_ENUM);
        expectReport("vdm_ABALibOpen", SYS_ERROR_ENUM, ("type= " + std::to_string(type)).c_str());
        EXPECT_EQ(m_lib->opentype, 0);
    }
    // A second open while one file is open is refused and leaves the first file's phase and open
    // type as they were.
    ASSERT_EQ(open(path), 0);
    const int before = phase();
    EXPECT_EQ(open(path), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibOpen", SYS_ERROR_OPERATION, "Library already open");
    EXPECT_EQ(phase(), before);
    EXPECT_EQ(m_lib->opentype, VDM_ABALIB_FIL);
    // The status cannot change while open.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibSetStatus", SYS_ERROR_OPERATION, "status= 2");
    EXPECT_EQ(m_lib->status, 1);
    // The first close succeeds. The second finds nothing open and reports it, and so does an
    // append after it.
    vdm_DataFunClose(m_df);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, path.c_str(), VDM_ABALIB_FIL);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibAppend", SYS_ERROR_OPERATION, "Library not open");
}

TEST_F(AbaqusLibraryTest, WriteStatusNeitherCreatesNorTruncatesAResultFile)
{
    const std::string bytes = BinaryModel(false);
    const std::string path = write(bytes);
    const std::string absent = m_dir + "/absent.fil";
    // With status 2, the result-file open is refused with an enum error, yet opentype stays set.
    // Each attempt must therefore still be closed, and that close leaves no error.
    vdm_DataFunSetStatus(m_df, 2);
    for (const std::string& p : {path, absent}) {
        EXPECT_EQ(open(p), SYS_ERROR_ENUM);
        expectReport("vdm_ABALibOpen", SYS_ERROR_ENUM, "Write not supported, type= 9");
        EXPECT_EQ(m_lib->opentype, VDM_ABALIB_FIL) << "stays marked open";
        vdm_DataFunClose(m_df);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
    }
    // The existing file keeps its bytes, and the file that did not exist is not created.
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_FALSE(std::fopen(absent.c_str(), "rb"));
}

TEST_F(AbaqusLibraryTest, FilesThatAreNotResultFilesOrLieAboutTheirModel)
{
    // name is the routine the report is expected under. staysOpen tells whether the failure leaves
    // the library marked open, so that it needs a close.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* name; // reported under
        int code;
        std::string detail; // "" : "filename= <path>"
        bool staysOpen;
    };
    // A heading record with three words, where Heading writes seven.
    std::vector<Record> shortHeading = {{1921, {TextW("6.23-1"), TextW("x"), TextW("y")}}};
    // Failures found before any record is read (an empty file, plain text, a wrong first key) are
    // reported by vdm_ABALibOpen with the file name and leave the library closed. Failures found
    // while reading the model are reported by vdm_ABALib_OpenFIL and leave it marked open. Counts
    // of 520 nodes, or of two billion, are refused for a file of a single heading.
    std::vector<Case> cases = {
        {"empty file", "", "vdm_ABALibOpen", SYS_ERROR_FORMAT, "", false},
        {"text", std::string(200, 'x'), "vdm_ABALibOpen", SYS_ERROR_FORMAT, "", false},
        {"first key not 1921", BinaryFile({{1922, {IntW(1)}}}, 64, false), "vdm_ABALibOpen", SYS_ERROR_FORMAT, "",
         false},
        {"heading of three words", BinaryFile(shortHeading, 64, false), "vdm_ABALib_OpenFIL", SYS_ERROR_FORMAT,
         "Improper number of words in record ", true},
        {"negative node count", BinaryFile({Heading(1, -4, false)}, 4096, false), "vdm_ABALib_OpenFIL",
         SYS_ERROR_FORMAT, "Improper number of nodes or elements, nodes= -4, elements= 1", true},
        {"counts the file cannot hold", BinaryFile({Heading(2000000000, 2000000000, false)}, 4096, false),
         "vdm_ABALib_OpenFIL", SYS_ERROR_FORMAT,
         "Improper number of nodes or elements, nodes= 2000000000, elements= 2000000000", true},
        {"more nodes than records fit", BinaryFile({Heading(0, 520, false)}, 4096, false), "vdm_ABALib_OpenFIL",
         SYS_ERROR_FORMAT, "Improper number of nodes or elements, nodes= 520, elements= 0", true},
        {"ASCII heading cut short", AsciiFile("*I 19I 41921A6.23-1  ", "\n"), "vdm_ABALib_OpenFIL",
         SYS_ERROR_OPERATION, "Premature EOF", true},
        {"ASCII first record of another key", AsciiFile(ARec(1900, {AI(1)}) + AsciiHeading(1, 1), "\n"),
         "vdm_ABALib_OpenFIL", SYS_ERROR_OPERATION, "Record key 1921 not first record", true},
        {"binary record length below 2", BinaryFile({{1921, {}}}, 64, false).replace(4, 1, 1, '\1'),
         "vdm_ABALib_OpenFIL", SYS_ERROR_OPERATION, "Premature EOF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.bytes);
        EXPECT_EQ(open(path), c.code);
        // An empty detail stands for "filename= " followed by the path written for that case.
        expectReport(c.name, c.code, c.detail.empty() ? ("filename= " + path).c_str() : c.detail.c_str());
        EXPECT_EQ(m_lib->opentype, c.staysOpen ? VDM_ABALIB_FIL : 0);
        if (c.staysOpen)
            vdm_DataFunClose(m_df);
        // Whether the open was refused or the library was closed afterwards, no error remains and
        // no reader is left.
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(m_lib->reader, nullptr);
    }
    // A missing file; then the library opens a good one.
    const std::string missing = m_dir + "/missing.fil";
    // A file that does not exist gives a file error. The swapped file opened next succeeds, so
    // none of the failures above leave the library unusable.
    EXPECT_EQ(open(missing), SYS_ERROR_FILE);
    expectReport("vdm_ABALibOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
    EXPECT_EQ(open(write(BinaryModel(true))), 0);
}

TEST_F(AbaqusLibraryTest, OpeningWithoutMemoryFailsCleanly)
{
    const std::string path = write(BinaryModel(true));
    // The fixture's objects are ended first, so that every object in the loop is created under the
    // injected failures. New ones are made at the end for the fixture's teardown.
    vdm_DataFunEnd(m_df);
    m_df = nullptr;
    vdm_ABALibEnd(m_lib);
    m_lib = nullptr;
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ABALib* lib = vdm_ABALibBegin();
        if (!lib)
            return;
        // The library is opened directly, with no interface object. It is closed only when the
        // open got far enough to mark it open.
        vdm_ABALibOpen(lib, 0, path.c_str(), VDM_ABALIB_FIL);
        if (lib->opentype != 0)
            vdm_ABALibClose(lib);
        vdm_ABALibEnd(lib);
    }));
    m_lib = vdm_ABALibBegin();
    m_df = vdm_DataFunBegin();
}

TEST_F(AbaqusLibraryTest, CloseFreesTheVariableRecordsAndEndReleasesAnOpenLibrary)
{
    ASSERT_EQ(open(write(AsciiModel("\n"))), 0);
    // base counts the datasets the model section itself put in the directory.
    const int base = m_lib->numdatasets; // the model's datasets
    addOwnDataset("S.EL:1:1", 4);
    addOwnDataset("D.N:1:1", 3);
    // Each added dataset gets an ABAVar as its user pointer, as the rotation dataset in
    // AbaqusModelTest carries one.
    for (int i = base; i < base + 2; ++i) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(m_lib->library, i, &ds);
        vdm_ABAVar* var = vdm_ABAVarBegin();
        vdm_ABAVarAddName(var, "S", 1, 2, 3);
        vdm_DatasetSetUserPtr(ds, var);
    }
    int count = -1;
    vdm_DataFunGetNumDatasets(m_df, &count);
    EXPECT_EQ(count, base + 2);
    // Closing empties the directory and releases the ABAVar objects, so the user pointers read
    // back as null.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->numdatasets, 0);
    for (int i = base; i < base + 2; ++i) {
        // The pointer is preset to a non-null value, so the check passes only if the lookup writes
        // null.
        void* pointer = reinterpret_cast<void*>(1);
        vdm_LibraryGetUserPtr(m_lib->library, i, &pointer);
        EXPECT_EQ(pointer, nullptr);
    }
    // End of an open library closes it; the leak check of the fixture covers the rest.
    ASSERT_EQ(open(write(BinaryModel(false))), 0);
    // This ABAVar stays attached to the open library. The fixture's teardown ends the library, and
    // its leak check counts anything the end does not free.
    addOwnDataset("S.EL:1:1", 4);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(m_lib->library, m_lib->numdatasets - 1, &ds);
    vdm_DatasetSetUserPtr(ds, vdm_ABAVarBegin());
}

TEST_F(AbaqusLibraryTest, AConnectivityHandedOnOutlivesTheLibrary)
{
    ASSERT_EQ(open(write(BinaryModel(false))), 0);
    // With mode 2 set to 1, the connection object outlives both the interface object and the
    // library. After both are ended it still reports 3 nodes and 2 elements, and the test must end
    // it itself.
    vdm_DataFunSetMode(m_df, 2, 1);
    vis_Connect* connect = nullptr;
    vdm_DataFunGetObject(m_df, &connect);
    vdm_DataFunEnd(m_df);
    m_df = vdm_DataFunBegin();
    vdm_ABALibEnd(m_lib);
    m_lib = vdm_ABALibBegin();
    int nodes = -1, elems = -1;
    vis_ConnectInq(connect, &nodes, &elems);
    EXPECT_EQ(nodes, 3);
    EXPECT_EQ(elems, 2);
    vis_ConnectEnd(connect);
}

TEST_F(AbaqusLibraryTest, DatasetIndicesAreCheckedAndLibraryFailuresSurface)
{
    ASSERT_EQ(open(write(BinaryModel(false))), 0);
    const int base = m_lib->numdatasets; // the model's datasets
    addOwnDataset("S.EL:1:1", 4);
    addOwnDataset("D.N:1:1", 3);
    float buffer[8] = {};
    // Indices -1, base + 2 (one past the last) and 1000 are refused with a value error naming
    // idst. The column read also sets the count to -2.
    for (int index : {-1, base + 2, 1000}) {
        vdm_DataFunReadDataset(m_df, index, buffer);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        expectReport("vdm_ABALibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
        std::int64_t count = 99;
        vdm_DataFunReadDatasetCols(m_df, index, 0, nullptr, buffer, &count);
        EXPECT_EQ(count, -2);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        expectReport("vdm_ABALibReadDatasetCols", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
    }
    // Directory queries forward to the library; its failures reach the error slot.
    char name[256] = {};
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    // base + 1 is the second added dataset, so its name and its length of 3 come back. base + 5
    // lies past the end, and the directory's failure reaches the interface object's error slot.
    // The reports are cleared without checking their text.
    vdm_DataFunInqDataset(m_df, base + 1, name, &length, &rows, &columns, &type);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_STREQ(name, "D.N:1:1");
    EXPECT_EQ(length, 3);
    vdm_DataFunInqDataset(m_df, base + 5, name, &length, &rows, &columns, &type);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();
    int natt = -1;
    vdm_DataFunGetNumAttributes(m_df, base + 7, &natt);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    clearReports();
}

TEST_F(AbaqusLibraryTest, AppendedFilesAreReadThroughTheMultiplexer)
{
    vdm_PlexFormat format;
    // The test member format is registered under the memory tag so that the multiplexer can open
    // "member.test" through it. It is unregistered with null at the end.
    KitTestLibMemberFormat(&format);
    vdm_PlexRegister(VDM_PLEX_MEMORY, &format);
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_MEMORY), 1);

    // These settings are made before the open, and the checks on kitlib show they are handed on to
    // the member library when it is appended.
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetOptions(m_df, 0x10);
    vdm_DataFunSetParams(m_df, 2, 10, 20, 0);
    ASSERT_EQ(open(write(BinaryModel(false))), 0);
    const int base = m_lib->numdatasets; // the model's datasets
    addOwnDataset("S.EL:1:1", 4);
    addOwnDataset("D.N:1:1", 3);
    vdm_DataFunAppend(m_df, "member.test", VDM_PLEX_MEMORY);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    // The boundary is the directory count before the append, that is the model's datasets plus the
    // two added. The member brings two more.
    EXPECT_EQ(m_lib->appendboundary, base + 2);
    EXPECT_EQ(m_lib->numdatasets, base + 4);
    int count = -1;
    vdm_DataFunGetNumDatasets(m_df, &count);
    EXPECT_EQ(count, base + 4);
    ASSERT_NE(m_lib->plex, nullptr);
    vdm_PlexMember* member = nullptr;
    // Positions 0 and 1 of the member list are tried, and the first member found is kept.
    for (int i = 0; i <= 1 && !member; ++i)
        vsy_ListGet(m_lib->plex->members, i, reinterpret_cast<void**>(&member));
    ASSERT_NE(member, nullptr);
    KitTestLib* kitlib = static_cast<KitTestLib*>(member->library);
    EXPECT_EQ(kitlib->mode1, 1);
    EXPECT_EQ(kitlib->options, 0x10);
    EXPECT_EQ(kitlib->params[0], 2);
    EXPECT_EQ(kitlib->params[1], 10);
    EXPECT_EQ(kitlib->params[2], 20);

    // Indices from the boundary on come from the member, the others never reach it.
    float values[3] = {};
    // base + 2 is the member's first dataset. Its values and the read counter come from the test
    // library.
    vdm_DataFunReadDataset(m_df, base + 2, values);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(values[0], 1.f);
    EXPECT_EQ(values[2], 3.f);
    vdm_DataFunReadDataset(m_df, base + 3, values);
    EXPECT_EQ(values[1], 8.f);
    EXPECT_EQ(kitlib->reads, 2);
    // base + 1 lies below the boundary and is an own dataset with no ABAVar. The error is read and
    // the reports cleared unchecked, because only the unchanged read counter matters here.
    vdm_DataFunReadDataset(m_df, base + 1, values);
    vdm_DataFunError(m_df);
    clearReports();
    EXPECT_EQ(kitlib->reads, 2);

    // A second append of a format nothing registered leaves the directory as it was.
    vdm_DataFunAppend(m_df, "other.fil", VDM_ABALIB_FIL);
    // The error code is not pinned. The checks are only that the report names the file and that
    // the directory count is unchanged.
    const int code = vdm_DataFunError(m_df);
    EXPECT_NE(code, 0);
    expectReport("vdm_ABALibAppend", code, "filename= other.fil");
    EXPECT_EQ(m_lib->numdatasets, base + 4);

    // Closing drops the multiplexer and the whole directory.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->plex, nullptr);
    EXPECT_EQ(m_lib->numdatasets, 0);
    // A reopened library starts without members.
    ASSERT_EQ(open(write(BinaryModel(true))), 0);
    EXPECT_EQ(m_lib->plex, nullptr);
    vdm_PlexRegister(VDM_PLEX_MEMORY, nullptr);
}

TEST_F(AbaqusLibraryTest, OutputDatabasesNeedTheBridge)
{
    // With no bridge installed, both opening and upgrading an output database fail with the same
    // operation error naming the file, and the use count does not move.
    vdm_ABALibSetOdbBridge(nullptr);
    const int uses = vdm_ABALibOdbUses();
    const std::string path = m_dir + "/job.odb";
    EXPECT_EQ(open(path, VDM_ABALIB_ODB), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibOpen", SYS_ERROR_OPERATION,
                 ("Output database bridge not available, filename= " + path).c_str());
    EXPECT_EQ(m_lib->opentype, 0);
    vdm_ABALibUpgrade(m_lib, path.c_str(), (path + "_upg").c_str());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABALibUpgrade", SYS_ERROR_OPERATION,
                 ("Output database bridge not available, filename= " + path).c_str());
    EXPECT_EQ(vdm_ABALibOdbUses(), uses);
    // A bridge with a missing operation is not installed.
    vdm_ABALibOdbBridge partial = {};
    // Only initializeAPI is set; every other operation stays null.
    partial.initializeAPI = [] {};
    vdm_ABALibSetOdbBridge(&partial);
    EXPECT_EQ(vdm_ABALibHasOdbBridge(), 0);
}

// A bridge that records what the library asks of it and the rounding in force then.
struct FakeBridge
{
    int initialized = 0;
    int opens = 0;
    int closes = 0;
    int reads = 0;
    int models = 0;
    int states = 0;
    int upgrades = 0;
    // openWord and readWord hold the floating-point control word seen inside the open and read
    // calls; -1 means not called yet.
    int openWord = -1;
    int readWord = -1;
    // Its address serves as the database handle that the fake open stores in lib->odb.
    int odb = 0; // what a handle points to
};
// These are globals because the bridge operations are lambdas without captures, which can reach
// shared state only this way.
FakeBridge g_fake;
// The control word that initializeAPI leaves in force.
int g_initWord = 0;

int Word()
{
    int w = 0;
    // Reads the current floating-point control word.
    vsy_FPControlGet(&w);
    return w;
}

vdm_ABALibOdbBridge FakeBridgeOps()
{
    vdm_ABALibOdbBridge b = {};
    // Counts calls and leaves g_initWord in force, so the test can see whether the library gives
    // the caller's word back afterwards.
    b.initializeAPI = [] {
        ++g_fake.initialized;
        vsy_FPControlSet(g_initWord);
    };
    b.openGuarded = [](vdm_ABALib* lib, const char* fileName, int) {
        ++g_fake.opens;
        g_fake.openWord = Word();
        // A file name containing "bad" fails: ierr is set, a report is made and no handle is
        // stored. Otherwise the handle points at g_fake.odb and one float dataset, U.N:1:1, of two
        // values is added, which gives numdatasets 1.
        if (std::strstr(fileName, "bad")) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReport("vdm_odbOpenGuarded", SYS_ERROR_FILE, fileName);
            return;
        }
        lib->odb = &g_fake.odb;
        vdm_Dataset* ds = vdm_DatasetBegin();
        vdm_DatasetDef(ds, "U.N:1:1", 2, 2, 1, SYS_FLOAT);
        vdm_LibraryAddDataset(lib->library, ds);
    };
    b.close = [](vdm_ABALib* lib) {
        ++g_fake.closes;
        lib->odb = nullptr;
    };
    // Every read puts 42 into the first float, the value the test reads back.
    b.readDatasetGuarded = [](vdm_ABALib*, int, void* data, int, const int*, std::int64_t*) {
        ++g_fake.reads;
        g_fake.readWord = Word();
        static_cast<float*>(data)[0] = 42.f;
    };
    b.writeModelGuarded = [](vdm_ABALib*, vis_Model*) { ++g_fake.models; };
    b.writeStateGuarded = [](vdm_ABALib*, vis_State*, vis_RProp*) { ++g_fake.states; };
    b.upgrade = [](vdm_ABALib*, const char*, const char*) { ++g_fake.upgrades; };
    return b;
}

// A state that carries grid functions and a result property with the two identifiers.
struct StateFixture
{
    // The members are created in declaration order; the destructor ends the state before the grid
    // function it holds.
    vis_State* state = vis_StateBegin();
    vis_GridFun* gridfun = vis_GridFunBegin();
    vis_RProp* rprop = vis_RPropBegin();
    // The grid function is attached to the state as object 2070.
    // StateWritingCountsFramesByTheIdentifierPair shows that a state without it is refused.
    StateFixture() { vis_StateSetObject(state, 2070, gridfun); }
    ~StateFixture()
    {
        vis_StateEnd(state);
        vis_GridFunEnd(gridfun);
        vis_RPropEnd(rprop);
    }
    vis_RProp* ids(int a, int b)
    {
        // The dataset name carries the identifier pair; for example, ids(1, 2) names "D.N:1:2".
        vis_RPropDef(rprop, 1, 0);
        vis_RPropSetDatasetName(rprop, ("D.N:" + std::to_string(a) + ":" + std::to_string(b)).c_str());
        return rprop;
    }
};

TEST_F(AbaqusLibraryTest, OutputDatabasesThroughABridge)
{
    // usesBefore tells whether the bridge was already used before this test. The initialisation
    // checks apply only when it is 0.
    const int usesBefore = vdm_ABALibOdbUses();
    const int caller = Word() & ~0x300; // round to nearest
    g_initWord = caller | 0x300;        // the API leaves chopping in force
    vsy_FPControlSet(caller);
    // ops stays alive until the bridge is uninstalled at the end of the test.
    g_fake = FakeBridge{};
    const vdm_ABALibOdbBridge ops = FakeBridgeOps();
    vdm_ABALibSetOdbBridge(&ops);
    ASSERT_EQ(vdm_ABALibHasOdbBridge(), 1);

    vdm_DataFunSetOptions(m_df, 0x80000);
    // The open initialises the API on first use, adds one to the use count and lists the fake's
    // single dataset.
    ASSERT_EQ(open(m_dir + "/a.odb", VDM_ABALIB_ODB), 0);
    EXPECT_EQ(m_lib->opentype, VDM_ABALIB_ODB);
    EXPECT_EQ(m_lib->odbworking, 1);
    EXPECT_EQ(m_lib->connmap->format, VDM_ABALIB_ODB);
    EXPECT_EQ(m_lib->numdatasets, 1);
    EXPECT_EQ(vdm_ABALibOdbUses(), usesBefore + 1);
    EXPECT_EQ(Word(), caller) << "the caller's control word comes back";
    if (usesBefore == 0) {
        EXPECT_EQ(g_fake.initialized, 1);
        EXPECT_EQ(g_fake.openWord, g_initWord) << "the first open runs as the API left it";
    }

    float value = 0.f;
    // The read goes through the bridge and again returns with the caller's control word in force.
    vdm_DataFunReadDataset(m_df, 0, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(value, 42.f);
    EXPECT_EQ(g_fake.reads, 1);
    EXPECT_EQ(Word(), caller);
    if (usesBefore == 0) {
        EXPECT_EQ(g_fake.readWord, g_initWord) << "later calls run under the kept word";
    }

    // Model and state writes reach the bridge. The first state written makes frame 1.
    vdm_DataFunWriteModel(m_df, nullptr);
    EXPECT_EQ(g_fake.models, 1);
    {
        StateFixture s;
        vdm_DataFunWriteState(m_df, s.ids(1, 2), s.state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(g_fake.states, 1);
        EXPECT_EQ(m_lib->frame, 1);
    }

    vdm_DataFunClose(m_df);
    EXPECT_EQ(g_fake.closes, 1);
    EXPECT_EQ(m_lib->opentype, 0);
    EXPECT_EQ(Word(), caller);

    // The API stays initialised: neither closing nor a second database initialises it again.
    ASSERT_EQ(open(m_dir + "/b.odb", VDM_ABALIB_ODB), 0);
    // g_fake was reset before the first open, so the count is 1 only if this test did the
    // initialisation, and 0 otherwise. The second database does not add to it.
    EXPECT_EQ(g_fake.initialized, usesBefore == 0 ? 1 : 0);
    EXPECT_EQ(m_lib->frame, -1) << "state writing starts again with each database";
    vdm_DataFunClose(m_df);

    // A database the bridge cannot open: reported by the bridge, the library stays closed,
    // unless a new database is to be written.
    EXPECT_EQ(open(m_dir + "/bad.odb", VDM_ABALIB_ODB), SYS_ERROR_FILE);
    expectReport("vdm_odbOpenGuarded", SYS_ERROR_FILE, (m_dir + "/bad.odb").c_str());
    EXPECT_EQ(m_lib->opentype, 0);
    // With status 2 the same failure leaves opentype set, so the library must be closed.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(open(m_dir + "/bad.odb", VDM_ABALIB_ODB), SYS_ERROR_FILE);
    clearReports();
    EXPECT_EQ(m_lib->opentype, VDM_ABALIB_ODB);
    vdm_DataFunClose(m_df);
    vdm_DataFunSetStatus(m_df, 1);

    // The upgrade calls the bridge without initialising it again, and the caller's word is back
    // afterwards.
    vdm_ABALibUpgrade(m_lib, "old.odb", "new.odb");
    EXPECT_EQ(g_fake.upgrades, 1);
    EXPECT_EQ(g_fake.initialized, usesBefore == 0 ? 1 : 0);
    EXPECT_EQ(Word(), caller);

    // Ending an open library closes its database.
    ASSERT_EQ(open(m_dir + "/c.odb", VDM_ABALIB_ODB), 0);
    const int closes = g_fake.closes;
    // Ending the library while a database is open makes exactly one more close call.
    vdm_ABALibEnd(m_lib);
    m_lib = vdm_ABALibBegin();
    EXPECT_EQ(g_fake.closes, closes + 1);
    // The bridge is uninstalled while ops still exists, and the caller's control word is restored
    // for later tests.
    vdm_ABALibSetOdbBridge(nullptr);
    vsy_FPControlSet(caller);
}

TEST_F(AbaqusLibraryTest, StateWritingCountsFramesByTheIdentifierPair)
{
    const std::string bytes = BinaryModel(false);
    const std::string path = write(bytes);
    ASSERT_EQ(open(path), 0);
    StateFixture s;
    // A state without the grid function is refused with a null-object error and counts no frame.
    vis_State* bare = vis_StateBegin();
    vdm_DataFunWriteState(m_df, s.ids(1, 1), bare);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    expectReport("vdm_ABALibWriteState", SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_StateEnd(bare);
    EXPECT_EQ(m_lib->frame, -1);

    struct Step
    {
        int a, b, frame;
    };
    // A frame is counted each time the pair differs from the last one written. (1,1) twice stays
    // at frame 1, (1,2) gives 2, and (2,2) gives 3 and stays there. Going back to (1,1) gives 4,
    // not 1 again.
    for (const Step& st : {Step{1, 1, 1}, Step{1, 1, 1}, Step{1, 2, 2}, Step{2, 2, 3}, Step{2, 2, 3}, Step{1, 1, 4}}) {
        vdm_DataFunWriteState(m_df, s.ids(st.a, st.b), s.state);
        EXPECT_EQ(vdm_DataFunError(m_df), 0);
        EXPECT_EQ(m_lib->frame, st.frame) << st.a << ", " << st.b;
        EXPECT_EQ(m_lib->lastid1, st.a);
        EXPECT_EQ(m_lib->lastid2, st.b);
    }
    // Nothing is written into a result file.
    vdm_DataFunWriteModel(m_df, nullptr);
    // Closing resets the last pair to -1. Comparing the bytes shows that neither write touched the
    // result file.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(m_lib->lastid1, -1);
    EXPECT_EQ(m_lib->lastid2, -1);
    EXPECT_EQ(ReadFile(path), bytes);
    expectNoReport();
}

} // namespace

} // namespace abaqus_library_test
