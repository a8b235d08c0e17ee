// The Mechanica library's tables, interface slots, and the open: where the study's files
// are found, their forms, and every failure of the open.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"
#include "kit/formats/mechanica/vdm_RASLib.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"

namespace mechanica_library_test {

namespace {

using mectest::Study;

// Pins both lookup tables. The expected names are padded to eight characters, so any trimming in
// the element-type table fails STREQ. Codes 2 and 11 are expected as blank rows with class and
// shape 0, which is how a code without a real element type still shows up.
TEST(MechanicaTables, ElementTypesAndResultKinds)
{
    // Code, name, class, shape.
    const struct { int code; const char* name; int eclass, shape; } types[] = {
        {0, "spring  ", 5, 1}, {1, "beam    ", 4, 1}, {2, "        ", 0, 0}, {3, "shell   ", 2, 2},
        {4, "shell   ", 2, 3},  {6, "solid   ", 1, 4}, {9, "solid   ", 1, 6}, {12, "solid   ", 1, 7},
        {11, "        ", 0, 0},
    };
    // The lookup is by code and not by position, so code 12 must answer its own row even though it
    // is listed after 9 and before 11.
    for (const auto& t : types) {
        const vdm_RASElemType* row = vdm_RASElemTypeOf(t.code);
        EXPECT_EQ(row->code, t.code);
        EXPECT_STREQ(row->name, t.name) << t.code;
        EXPECT_EQ(row->eclass, t.eclass) << t.code;
        EXPECT_EQ(row->shape, t.shape) << t.code;
    }
    // Codes past the table's end and negative codes still answer a row, since the test
    // dereferences it without a null check. Only the shape is pinned, at 0, so the caller can tell
    // an unsupported type apart.
    EXPECT_EQ(vdm_RASElemTypeOf(13)->shape, 0);
    EXPECT_EQ(vdm_RASElemTypeOf(-1)->shape, 0);
    // vdm_RASKindRow answers null after its last row. Counting until null gives the table's size,
    // and that size must match the eleven rows checked below.
    int kinds = 0;
    while (vdm_RASKindRow(kinds))
        ++kinds;
    EXPECT_EQ(kinds, 11);
    // Kind, extension, keyword, result type, values.
    const struct { int kind; const char* ext; const char* keyword; int rtype, values; } rows[] = {
        {-4, ".d", "temperatures", 15, 1}, {-15, ".s", "fluxes", 70, 3},  {-16, ".s", "fluxes", 6, 3},
        {-1, ".d", "displacements", 1, 3}, {-2, ".v", "velocities", 4, 3}, {-3, ".w", "accelerations", 5, 3},
        {-5, ".r", "", 3, 6},              {-14, ".s", "stresses", 51, 1}, {-12, ".s", "stresses", 30, 6},
        {-13, ".s", "stresses", 35, 6},    {-17, ".s", "stresses", 19, 1},
    };
    // The rows are compared in table order, so the order itself is pinned. Kinds -15 and -16 share
    // ".s", "fluxes" and 3 values, and differ only in result type, 70 against 6.
    for (int r = 0; r < 11; ++r) {
        const vdm_RASKind* k = vdm_RASKindRow(r);
        EXPECT_EQ(k->kind, rows[r].kind);
        EXPECT_STREQ(k->extension, rows[r].ext);
        EXPECT_STREQ(k->keyword, rows[r].keyword);
        EXPECT_EQ(k->rtype, rows[r].rtype);
        EXPECT_EQ(k->values, rows[r].values);
    }
    // Lookup by kind reaches the second keyword and extension and the derived type. An unknown
    // kind such as -6 answers null, unlike the element-type lookup, which always answers a row.
    EXPECT_STREQ(vdm_RASKindOf(-2)->keyword2, "rotat vel");
    EXPECT_STREQ(vdm_RASKindOf(-3)->extension2, ".y");
    EXPECT_EQ(vdm_RASKindOf(-17)->derived, 63);
    EXPECT_EQ(vdm_RASKindOf(-6), nullptr);
}

// Adds nothing to the fixture. It only gives these tests their own suite name while they use m_df,
// m_lib, m_dir and the open and report helpers.
class MechanicaLibraryTest : public MechanicaLibFixture
{
};

TEST_F(MechanicaLibraryTest, SlotsAndTheirFailures)
{
    // These twenty slots of the data function must be set after the library is bound, and slots 5,
    // 8, 21 and 22 must stay empty.
    for (int slot : {1, 2, 3, 4, 6, 7, 9, 11, 13, 14, 17, 19, 20, 23, 24, 25, 26, 28, 29, 30})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 1) << slot;
    for (int slot : {5, 8, 21, 22})
        EXPECT_EQ(vdm_DataFunIsSet(m_df, slot), 0) << slot;
    int value = 0;
    // Sized to VDM_RASLIB_PROGRESS, the size the string query writes into, as the progress read
    // further on also uses.
    char text[VDM_RASLIB_PROGRESS];
    // Each entry is the reporting function, the error code and the detail text expected from one
    // call. Mode 3, entity type 2, integer type 2 and string type 1 are enum errors. Status 2 and
    // dataset 0 with nothing open are value errors. Append, a close with nothing open and domain 1
    // are operation errors.
    expectSlotFailures(
        {
            {"vdm_RASLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
            {"vdm_RASLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
             [&] { vdm_DataFunGetNumEntities(m_df, 2, &value); }},
            {"vdm_RASLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { vdm_DataFunGetInteger(m_df, 2, &value); }},
            {"vdm_RASLibGetString", SYS_ERROR_ENUM, "type= 1", [&] { vdm_DataFunGetString(m_df, 1, text); }},
            {"vdm_RASLibSetStatus", SYS_ERROR_VALUE, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
            {"vdm_RASLibAppend", SYS_ERROR_OPERATION, "filename= more.neu, type= 17",
             [&] { vdm_DataFunAppend(m_df, "more.neu", 17); }},
            {"vdm_RASLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
            {"vdm_RASLibReadDataset", SYS_ERROR_VALUE, "idst= 0",
             [&] { vdm_DataFunReadDataset(m_df, 0, &value); }},
            {"vdm_RASLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
             [&] { vdm_DataFunOpen(m_df, 1, "a/b/c.neu", 17); }},
        });
    // Mode 1 sets fillmode and mode 2 sets keepconnect. Mode 2 is then switched back to 0 without
    // a check.
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunSetMode(m_df, 2, 1);
    EXPECT_EQ(m_lib->fillmode, 1);
    EXPECT_EQ(m_lib->keepconnect, 1);
    vdm_DataFunSetMode(m_df, 2, 0);
    // Option bit 0x10 turns on doubleprec. The parameters 1, 2, 3, 4 land in renumber, with
    // renumber[2] holding the third one, 3.
    vdm_DataFunSetOptions(m_df, 0x10);
    EXPECT_EQ(m_lib->doubleprec, 1);
    vdm_DataFunSetParams(m_df, 1, 2, 3, 4);
    EXPECT_EQ(m_lib->renumber[2], 3);
}

// Every path that cannot lead to a study fails as a file error with the path or the missing piece
// in the detail. A name with no folder has no analysis directory, and a single folder has no
// analysis root. With the folders nowhere/static1, the report is sought as nowhere/nowhere.rpt,
// named after the study folder. Type 5 is an enum error.
TEST_F(MechanicaLibraryTest, OpenFailuresOfNameFolderAndFiles)
{
    Study s = study();
    s.write();
    const std::string dir = m_dir + "/bracket";
    expectSlotFailures(
        {
            {"vdm_RASLibOpen", SYS_ERROR_FILE, "filename= bracket/static1/bracket.NEU",
             [&] { vdm_DataFunOpen(m_df, 0, "bracket/static1/bracket.NEU", 17); }},
            {"vdm_RASLibOpen", SYS_ERROR_FILE, "Analysis directory",
             [&] { vdm_DataFunOpen(m_df, 0, "bracket.neu", 17); }},
            {"vdm_RASLibOpen", SYS_ERROR_FILE, "Analysis root",
             [&] { vdm_DataFunOpen(m_df, 0, "static1/bracket.neu", 17); }},
            {"vdm_RASLibOpen", SYS_ERROR_FILE, ".rpt path= nowhere/nowhere.rpt",
             [&] { vdm_DataFunOpen(m_df, 0, "nowhere/static1/x.neu", 17); }},
            {"vdm_RASLibOpen", SYS_ERROR_ENUM, "type= 5",
             [&] { vdm_DataFunOpen(m_df, 0, s.neuPath().c_str(), 5); }},
        });
    // After the failed opens, the phase still reads VDM_RASLIB_PHASE_READING, never the results
    // phase.
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_RASLIB_PHASE_READING);

    // A report without "Version" on its second line; a short p-element file.
    Study bad = s;
    // The copy shares s's paths, so writing it replaces the report with one whose version line
    // lacks the word "Version". The open then fails as a format error on the .rpt.
    bad.version = "Release 20";
    bad.write();
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLibOpen|12|.rpt file\n");
    // Each s.write() restores the study before the next damage, so exactly one file is wrong per
    // open. Here a four-byte p-element file is rejected on its type.
    s.write();
    write("bracket/bracket.pnu", "p-no");
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLibOpen|12|.pnu file type\n");
    s.write();
    write("bracket/static1/bracket.neu", "h-no");
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLibOpen|12|.neu file type\n");
    // After format failures opentype is back at 0, so the library does not count as open.
    EXPECT_EQ(m_lib->opentype, 0);
    (void)dir;
}

// A failure found while reading the report leaves the library open. A second open fails with
// "Library already open" until close is called.
TEST_F(MechanicaLibraryTest, ReportFailuresLeaveTheLibraryOpen)
{
    Study s = study();
    // With the analysis not marked completed, the report has no "Completed" for "static1", and the
    // open answers a format error.
    s.completed = false;
    EXPECT_EQ(openStudy(s), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|12|.rpt, Analysis \"static1\" Completed not found\n");
    vdm_DataFunOpen(m_df, 0, s.neuPath().c_str(), 17);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    EXPECT_EQ(takeReports(), "vdm_RASLibOpen|8|Library already open\n");
    close();
    // The study is made valid again apart from an empty model type and an unknown language. The
    // hand-written report below then replaces whatever s.write() put there.
    s.completed = true;
    s.modelType = "";
    s.language = "xx";
    // A report without a model-type line.
    s.write();
    // This report has a proper second line, "Version M-030", but no model-type line, so the open
    // gets past the version and fails on "Model Type:".
    write("bracket/bracket.rpt", "Mechanica\nVersion M-030\n\"t\"\ndate\n");
    EXPECT_EQ(openPath(s.neuPath()), SYS_ERROR_FORMAT);
    EXPECT_EQ(takeReports(), "vdm_RASLib_OpenStudy|12|.rpt, Model Type:\n");
    close();
}

// bracket.neu in bracket/static1 reads bracket.rpt and bracket.pnu of bracket/,
// bracket.neu of bracket/static1, and the analysis static1 in the report.
TEST_F(MechanicaLibraryTest, BracketStudyReadsItsFourFiles)
{
    Study s = study();
    // A material block in the report. The test then only checks that MATL.T is listed.
    s.ter = "Material 1\n    uidbid: 5\n    Youngs modulus: 2.1e11\n\n";
    s.write();
    // The given file's own name does not matter beyond its extension.
    ASSERT_EQ(openPath(s.analysisDir() + "/anything.neu"), 0) << reportText();
    // The study name comes from the folder above the analysis folder, and the analysis name from
    // the given file's own folder.
    EXPECT_STREQ(m_lib->studyname, "bracket");
    EXPECT_STREQ(m_lib->analysisname, "static1");
    // "M-030" gives 27: the letters K, L, M count 25, 26, 27, as the version test below pins.
    EXPECT_EQ(m_lib->version, 27);
    EXPECT_STREQ(m_lib->versiontext, "M-030");
    EXPECT_STREQ(m_lib->title, "bracket");
    EXPECT_STREQ(m_lib->datetext, "Mon Dec 14, 2026");
    EXPECT_STREQ(m_lib->timetext, "10:11:12");
    int n = 0;
    // Entity type 1 answers 27 and type 4 answers 1. These match the default study's one
    // hexahedron of order 3 with nodes 1 to 27.
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 27);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 1);
    int phase = 0;
    vdm_DataFunGetInteger(m_df, 1, &phase);
    EXPECT_EQ(phase, VDM_RASLIB_PHASE_RESULTS);
    EXPECT_EQ(elemNodeIds(1), s.elements[0].nodes);

    // Values are checked at fixed places. The last one checked, place 13, equals the type 17
    // passed to the open.
    const std::vector<int> ints = values<int>("PARAMETER.INT.T");
    ASSERT_GE(ints.size(), 14u);
    EXPECT_EQ(ints[0], 27);
    EXPECT_EQ(ints[1], 1);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 6);
    EXPECT_EQ(ints[8], 1);
    EXPECT_EQ(ints[9], 1);
    EXPECT_EQ(ints[13], 17);
    // PARAMETER.HOL.T packs texts into integer words. Read as bytes, the title takes an 80-byte
    // field at 0, followed by 16-byte fields at 80, 96, 112 and 128.
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(text), "bracket");
    EXPECT_EQ(std::string(text + 80), "MECHANICA");
    EXPECT_EQ(std::string(text + 96), "M-030");
    EXPECT_EQ(std::string(text + 112), "10:11:12");
    EXPECT_EQ(std::string(text + 128), "Mon Dec 14, 2026");
    char progress[VDM_RASLIB_PROGRESS];
    // String type 2 answers the progress text, which after a complete open is the analysis
    // folder's name.
    vdm_DataFunGetString(m_df, 2, progress);
    EXPECT_STREQ(progress, "static1");
    EXPECT_NE(datasetIndex("MATL.T"), -1);
    close();
    // Close ends the datasets' records; a read after it finds no dataset.
    int value = 0;
    // Close ends the dataset records, so dataset 0 is a value error, as before any open.
    vdm_DataFunReadDataset(m_df, 0, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    EXPECT_EQ(takeReports(), "vdm_RASLibReadDataset|1|idst= 0\n");
}

// The checks cover the number or the letter code itself, and the text kept as written. Leading
// spaces before "Version" are allowed, and a build suffix in parentheses is left out of the text.
TEST_F(MechanicaLibraryTest, VersionFromTheReport)
{
    // The word after "Version": a letter K .. T gives 25 and on; a parenthesis a number.
    const struct { const char* line; int version; const char* text; } cases[] = {
        {"Version M-030", 27, "M-030"},
        {"Version K-01", 25, "K-01"},
        {"Version T-9", 34, "T-9"},
        {"Version 2001", 25, "2001"},
        {"   Version 20.5 (Build 42)", 20, "20.5"},
    };
    // Each case writes and opens a fresh study and closes it, so one case's version cannot carry
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Study s = study();
        s.version = c.line;
        ASSERT_EQ(openStudy(s), 0) << reportText();
        EXPECT_EQ(m_lib->version, c.version);
        EXPECT_STREQ(m_lib->versiontext, c.text);
        close();
    }
}

TEST_F(MechanicaLibraryTest, CompanionFilesFoundWhateverTheirCase)
{
    Study s = study();
    s.write();
    const std::string dir = m_dir + "/bracket";
    // The report and the p-element file are renamed to other letter cases. numelems of 1 shows the
    // renamed p-element file was still read.
    std::rename((dir + "/bracket.rpt").c_str(), (dir + "/BRACKET.RPT").c_str());
    std::rename((dir + "/bracket.pnu").c_str(), (dir + "/Bracket.Pnu").c_str());
    ASSERT_EQ(openPath(s.neuPath()), 0) << reportText();
    EXPECT_EQ(m_lib->numelems, 1);
}

// FEMAP neutral files share the ".neu" extension: in their folder there is no study, and
// the open ends with a clear line, the sample untouched.
TEST_F(MechanicaLibraryTest, FemapNeutralFilesAreNoStudy)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/femap";
    // The samples come from the test-data folder. Without it the test is skipped, not failed.
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no test data";
    for (const char* name : {"MC361.neu", "ems_mesh_sample.neu"}) {
        const std::string path = dir + "/" + name;
        // A missing sample is passed over on its own, so the other one is still checked.
        if (!std::filesystem::is_regular_file(path))
            continue;
        SCOPED_TRACE(name);
        // A neutral file of another program sits in no study. The study root is taken as the
        // folder above the sample's folder and named after its last part. For DIR/femap/x.neu, the
        // report sought is DIR/<last part of DIR>.rpt, and the open fails there with opentype left
        // at 0.
        EXPECT_EQ(openPath(path), SYS_ERROR_FILE);
        // The study would be the sample folder's parent, named after it.
        const std::string study = std::string(QUENDOR_TESTDATA_DIR);
        const std::string studyname = std::filesystem::path(study).filename().string();
        EXPECT_EQ(takeReports(), "vdm_RASLibOpen|6|.rpt path= " + study + "/" + studyname + ".rpt\n");
        EXPECT_EQ(m_lib->opentype, 0);
    }
}

} // namespace

} // namespace mechanica_library_test
