// The EnSight case file: every section and line kind as a table of small case texts, the
// failures with their reports, names of step files, the word reader of value files, and the
// case files of the samples against what the test reads from their texts itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Text.h"

namespace en_sight_case_test {

namespace {

// Fixture for the case-file tests. The using-declarations make the base fixture's lookup helpers
// public, because the check lambdas in the tables are not members and reach them only through a
// reference to the fixture.
class EnSightCaseTest : public EnSightLibFixture
{
public:
    // For the checks of the case table.
    using EnSightLibFixture::count;
    using EnSightLibFixture::fileSet;
    using EnSightLibFixture::path;
    using EnSightLibFixture::timeSet;
    using EnSightLibFixture::variable;

    // Reads the text value of one general property of the library into a buffer that starts empty.
    // A property that was never set therefore comes back as "" rather than as leftover bytes.
    std::string gpropText(int type)
    {
        char text[256] = "";
        vis_GPropValueString(m_lib->gprop, type, text);
        return text;
    }
    // Maps a null name to "(none)" so a missing file or description can be compared as a string
    // without reading through null. It also stays distinct from an empty name.
    std::string file(const char* name) const { return name ? name : "(none)"; }
    // Copies the first numSteps file numbers of a time set. A null set gives an empty vector, so
    // an absent set fails the comparison instead of crashing the test.
    std::vector<int> numbers(const vdm_EnSightTimeSet* set)
    {
        return set ? std::vector<int>(set->fileNumbers, set->fileNumbers + set->numSteps) : std::vector<int>();
    }
    // Copies the first numSteps time values of a time set, with the same empty result for a null
    // set as numbers().
    std::vector<float> times(const vdm_EnSightTimeSet* set)
    {
        return set ? std::vector<float>(set->times, set->times + set->numSteps) : std::vector<float>();
    }
};

// The smallest Gold FORMAT section, put before the cases that test other sections so that the
// format line itself plays no part in them.
const char* const kHead = "FORMAT\ntype: ensight gold\n";

// Cases that open: the case text and what the record then holds.
struct Good
{
    // Description of the case, printed by SCOPED_TRACE when one of its checks fails.
    const char* what;
    std::string text;
    // Runs only after a successful open and gets the fixture and the filled library record to
    // inspect.
    std::function<void(EnSightCaseTest&, vdm_EnSightLib*)> check;
};

// Header of a check lambda, so each table entry writes only its body. The lambda captures nothing,
// so it reaches the helpers through t and the record through lib.
#define CHECK_CASE [](EnSightCaseTest & t, vdm_EnSightLib * lib)

// Runs each table entry through a full open, check and close, so each case starts from a library
// holding nothing of the one before.
TEST_F(EnSightCaseTest, SectionsAndLinesFillTheRecord)
{
    // The table builds its numbers from the case text. For example, in "start and increment are
    // kept for the next set", set 1 uses start 5 and increment 5, which gives 5 and 10. Set 2 sets
    // only the increment, to 1, so it keeps start 5 and gets 5, 6, 7. caseSteps then totals the
    // steps of both sets, 2 + 3 = 5. Where a value list stops early, the steps it did not reach
    // stay 0.
    const std::vector<Good> cases = {
        {"Gold format", "FORMAT\ntype: ensight gold\n",
         CHECK_CASE {
             EXPECT_EQ(lib->isGold, 1);
             EXPECT_EQ(t.gpropText(6), "Gold");
         }},
        {"EnSight 6 format, other letter cases", "FORMAT\nTYPE: EnSight\n",
         CHECK_CASE {
             EXPECT_EQ(lib->isGold, 0);
             EXPECT_EQ(t.gpropText(6), "6");
         }},
        {"a header first leaves the format unset", "FORMAT\nGEOMETRY\nmodel: a.geo\n",
         CHECK_CASE {
             EXPECT_EQ(lib->isGold, 0);
             EXPECT_EQ(t.gpropText(6), "");
             EXPECT_EQ(t.file(lib->modelFile), t.path("a.geo"));
         }},
        {"only the format's first line is read", "FORMAT\ntype: ensight gold\ntype: nonsense here and there\n",
         CHECK_CASE { EXPECT_EQ(lib->isGold, 1); }},
        {"section names are matched case-sensitively by their beginning",
         "format\ntype: ensight gold\nFORMATS\ntype: ensight gold\n", CHECK_CASE { EXPECT_EQ(lib->isGold, 1); }},
        {"a static model with a time set and no '*'", std::string(kHead) + "GEOMETRY\nmodel: 1 x.geo\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelTimeSet, 0);
             EXPECT_EQ(lib->modelFileSet, 0);
             EXPECT_EQ(t.file(lib->modelFile), t.path("x.geo"));
         }},
        {"a time set with '*'", std::string(kHead) + "GEOMETRY\nmodel: 2 x.geo**\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelTimeSet, 2);
             EXPECT_EQ(lib->modelFileSet, 0);
         }},
        {"time set, file set, CHANGE_COORDS_ONLY in any case",
         std::string(kHead) + "GEOMETRY\nmodel: 1 1 x.geo*** change_coords_only\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelTimeSet, 1);
             EXPECT_EQ(lib->modelFileSet, 1);
             EXPECT_EQ(lib->changeCoordsOnly, 1);
             EXPECT_EQ(t.file(lib->modelFile), t.path("x.geo***"));
         }},
        {"words after CHANGE_COORDS_ONLY are dropped",
         std::string(kHead) + "GEOMETRY\nmodel: 3 x.geo* CHANGE_COORDS_ONLY extra words\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelTimeSet, 3);
             EXPECT_EQ(lib->changeCoordsOnly, 1);
             EXPECT_EQ(t.file(lib->modelFile), t.path("x.geo*"));
         }},
        {"other word counts take the file name only", std::string(kHead) + "GEOMETRY\nmodel: a b c d.geo\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelTimeSet, 0);
             EXPECT_EQ(t.file(lib->modelFile), t.path("d.geo"));
         }},
        {"measured files: 3 words take the time set without '*'; CHANGE_COORDS_ONLY only last",
         std::string(kHead) + "GEOMETRY\nmeasured: 4 2 p.mea\nmeasured: 5 p.mea CHANGE_COORDS_ONLY\n"
                              "rigid_body: r.erb\n",
         CHECK_CASE {
             EXPECT_EQ(lib->measuredTimeSet, 5);
             EXPECT_EQ(lib->measuredFileSet, 2);
             EXPECT_EQ(lib->measuredChangeCoordsOnly, 1);
             EXPECT_EQ(t.file(lib->measuredFile), t.path("p.mea"));
             EXPECT_EQ(t.file(lib->rigidFile), t.path("r.erb"));
             EXPECT_EQ(lib->modelFile, nullptr);
         }},
        {"a second GEOMETRY section starts clean", std::string(kHead) + "GEOMETRY\nmodel: 1 1 a*.geo\n"
                                                                        "rigid_body: r.erb\nGEOMETRY\n",
         CHECK_CASE {
             EXPECT_EQ(lib->modelFile, nullptr);
             EXPECT_EQ(lib->rigidFile, nullptr);
             EXPECT_EQ(lib->modelTimeSet, 1);
         }},
        {"an absolute file name stays as it is", std::string(kHead) + "GEOMETRY\nmodel: /data/run/x.geo\n",
         CHECK_CASE { EXPECT_EQ(t.file(lib->modelFile), "/data/run/x.geo"); }},
        {"start 0 and increment 2 give 0 2 4",
         "TIME\ntime set: 1 transient\nnumber of steps: 3\nfilename start number: 0\nfilename increment: 2\n"
         "time values: 0.0 0.5 1.0\n",
         CHECK_CASE {
             vdm_EnSightTimeSet* set = t.timeSet(1);
             ASSERT_NE(set, nullptr);
             EXPECT_EQ(t.file(set->description), "transient");
             EXPECT_EQ(t.numbers(set), std::vector<int>({0, 2, 4}));
             EXPECT_EQ(t.times(set), std::vector<float>({0.0f, 0.5f, 1.0f}));
         }},
        {"increment before start", "TIME\ntime set: 1\nnumber of steps: 3\nfilename increment: 2\n"
                                   "filename start number: 0\n",
         CHECK_CASE { EXPECT_EQ(t.numbers(t.timeSet(1)), std::vector<int>({0, 2, 4})); }},
        {"start and increment are kept for the next set",
         "TIME\ntime set: 1\nnumber of steps: 2\nfilename start number: 5\nfilename increment: 5\n"
         "time set: 2\nnumber of steps: 3\nfilename increment: 1\n",
         CHECK_CASE {
             EXPECT_EQ(t.numbers(t.timeSet(1)), std::vector<int>({5, 10}));
             EXPECT_EQ(t.numbers(t.timeSet(2)), std::vector<int>({5, 6, 7}));
             EXPECT_EQ(lib->caseSteps, 5);
         }},
        {"time values over two lines", "TIME\ntime set: 1\nnumber of steps: 3\ntime values: 0.1 0.2\n  0.3\n",
         CHECK_CASE { EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({0.1f, 0.2f, 0.3f})); }},
        {"values beyond the number of steps are not stored",
         "TIME\ntime set: 1\nnumber of steps: 2\ntime values: 1 2 3\nfilename numbers: 7 9\n",
         CHECK_CASE {
             EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({1.f, 2.f}));
             EXPECT_EQ(t.numbers(t.timeSet(1)), std::vector<int>({7, 9}));
         }},
        {"file numbers over lines", "TIME\ntime set: 3\nnumber of steps: 3\nfilename numbers:\n 10\n 20 30\n",
         CHECK_CASE { EXPECT_EQ(t.numbers(t.timeSet(3)), std::vector<int>({10, 20, 30})); }},
        {"a header inside a value list ends the section and keeps the values",
         "TIME\ntime set: 1\nnumber of steps: 4\ntime values: 1.5 2.5\nFILE\nfile set: 1\nnumber of steps: 4\n",
         CHECK_CASE {
             EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({1.5f, 2.5f, 0.f, 0.f}));
             ASSERT_NE(t.fileSet(1), nullptr);
             EXPECT_EQ(t.fileSet(1)->totalSteps, 4);
         }},
        {"the end of the file inside a value list", "TIME\ntime set: 1\nnumber of steps: 3\ntime values: 4",
         CHECK_CASE { EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({4.f, 0.f, 0.f})); }},
        {"a FILENAME line (upper case) ends the TIME section and starts a FILE section",
         "TIME\ntime set: 1\nnumber of steps: 2\nFILENAME numbers: 1 2\nfile set: 4\nnumber of steps: 2\n",
         CHECK_CASE {
             EXPECT_EQ(t.numbers(t.timeSet(1)), std::vector<int>({0, 0}));
             ASSERT_NE(t.fileSet(4), nullptr);
             EXPECT_EQ(t.fileSet(4)->totalSteps, 2);
         }},
        {"lines before the first time set belong to set 1", "TIME\nnumber of steps: 2\ntime values: 0 1\n",
         CHECK_CASE { EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({0.f, 1.f})); }},
        {"a time set given again replaces the earlier one",
         "TIME\ntime set: 1\nnumber of steps: 2\ntime set: 1 again\nnumber of steps: 1\ntime values: 9\n",
         CHECK_CASE {
             EXPECT_EQ(t.count(lib->timeSets), 1);
             EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({9.f}));
         }},
        {"TIME VALUES without FILE: and a third word other than FILE: are ignored",
         "TIME\ntime set: 1\nnumber of steps: 1\ntime values\ntime values other x\ntime values: 2\n",
         CHECK_CASE { EXPECT_EQ(t.times(t.timeSet(1)), std::vector<float>({2.f})); }},
        {"file sets: indices and step counts",
         "FILE\nfile set: 2\nfilename index: 1\nnumber of steps: 3\nfilename index: 2\nnumber of steps: 4\n"
         "file set: 3\nnumber of steps: 1\nfile\nlines with two words\n",
         CHECK_CASE {
             vdm_EnSightFileSet* set = t.fileSet(2);
             ASSERT_NE(set, nullptr);
             EXPECT_EQ(set->numIndices, 2);
             EXPECT_EQ(std::vector<int>(set->indices, set->indices + set->numIndices), std::vector<int>({1, 2}));
             EXPECT_EQ(std::vector<int>(set->stepCounts, set->stepCounts + set->numStepCounts),
                       std::vector<int>({3, 4}));
             EXPECT_EQ(set->totalSteps, 7);
             ASSERT_NE(t.fileSet(3), nullptr);
             EXPECT_EQ(t.fileSet(3)->numIndices, 0);
             EXPECT_EQ(t.fileSet(3)->totalSteps, 1);
         }},
        {"a scalar per node with '*' and no time set gets time set 1",
         "VARIABLE\nscalar per node: pressure p.****\n",
         CHECK_CASE {
             vdm_EnSightVar* v = t.variable(1);
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(t.file(v->description), "pressure");
             EXPECT_EQ(t.file(v->file), t.path("p.****"));
             EXPECT_EQ(v->kind, VDM_ENSIGHTLIB_SCALAR);
             EXPECT_EQ(v->location, VDM_ENSIGHTLIB_NODE);
             EXPECT_EQ(v->timeSet, 1);
             EXPECT_EQ(v->fileSet, 0);
             EXPECT_EQ(lib->nodeVectors, 0);
         }},
        {"a complex scalar per element with time set 2 and no frequency",
         "VARIABLE\ncomplex scalar per element: 2 cs re.dat im.dat UNDEFINED\n",
         CHECK_CASE {
             vdm_EnSightVar* v = t.variable(1);
             ASSERT_NE(v, nullptr);
             EXPECT_EQ(v->complex, 1);
             EXPECT_EQ(v->location, VDM_ENSIGHTLIB_ELEMENT);
             EXPECT_EQ(v->timeSet, 2);
             EXPECT_EQ(v->hasFrequency, 0);
             EXPECT_EQ(t.file(v->file), t.path("re.dat"));
             EXPECT_EQ(t.file(v->imagFile), t.path("im.dat"));
         }},
        {"tensors: NSYM and ASYM (as Gold files write it) are asymmetric, SYMM symmetric; vectors set the flags",
         "VARIABLE\ntensor asym per node: a a.ten\ntensor nsym per element: 1 3 n n.ten\n"
         "tensor symm per node: s s.ten\nvector per element: v v.vec\n",
         CHECK_CASE {
             EXPECT_EQ(lib->numVariables, 4);
             ASSERT_NE(t.variable(1), nullptr);
             EXPECT_EQ(t.variable(1)->kind, VDM_ENSIGHTLIB_TENSORASYM);
             EXPECT_EQ(t.variable(1)->location, VDM_ENSIGHTLIB_NODE);
             EXPECT_EQ(t.variable(1)->timeSet, 0);
             EXPECT_EQ(t.variable(2)->kind, VDM_ENSIGHTLIB_TENSORASYM);
             EXPECT_EQ(t.variable(2)->timeSet, 1);
             EXPECT_EQ(t.variable(2)->fileSet, 3);
             EXPECT_EQ(t.variable(3)->kind, VDM_ENSIGHTLIB_TENSOR);
             EXPECT_EQ(t.variable(4)->kind, VDM_ENSIGHTLIB_VECTOR);
             EXPECT_EQ(lib->nodeVectors, 1);
             EXPECT_EQ(lib->elemVectors, 1);
         }},
        {"quoted descriptions: a blank stays in a real variable, becomes '_' in a complex one",
         "VARIABLE\nscalar per node: \"static pressure\" sp.dat\n"
         "complex vector per node: 1 \"my field\" r.dat i.dat 2.5\n",
         CHECK_CASE {
             EXPECT_EQ(t.file(t.variable(1)->description), "static pressure");
             EXPECT_EQ(t.file(t.variable(2)->description), "my_field");
             EXPECT_EQ(t.variable(2)->hasFrequency, 1);
             EXPECT_FLOAT_EQ(t.variable(2)->frequency, 2.5f);
             EXPECT_EQ(t.variable(2)->kind, VDM_ENSIGHTLIB_VECTOR);
         }},
        {"measured variables have one more header word",
         "VARIABLE\nscalar per measured node: 1 mass m.***\ncomplex scalar per measured node: c r i 1.0\n"
         "tensor symm per measured node: t t.ten\n",
         CHECK_CASE {
             EXPECT_EQ(lib->numVariables, 2);
             EXPECT_EQ(t.variable(1)->location, VDM_ENSIGHTLIB_MEASURED);
             EXPECT_EQ(t.variable(1)->timeSet, 1);
             EXPECT_EQ(t.variable(2)->location, VDM_ENSIGHTLIB_MEASURED);
             EXPECT_EQ(t.file(t.variable(2)->description), "c");
         }},
        {"lines that name no variable kind or location are ignored",
         "VARIABLE\nconstant per case: 1 c.dat\nscalar per face: f f.dat\ncomplex tensor per node: a b c d\n",
         CHECK_CASE { EXPECT_EQ(lib->numVariables, 0); }},
        {"tabs separate words, '#' ends a line, a last line without a line feed keeps its last word",
         "VARIABLE\nscalar\tper\tnode:\td\td.dat # a comment\nvector per node: v v.dat#x\nscalar per node: e e.dat",
         CHECK_CASE {
             EXPECT_EQ(lib->numVariables, 3);
             EXPECT_EQ(t.file(t.variable(1)->file), t.path("d.dat"));
             EXPECT_EQ(t.file(t.variable(2)->file), t.path("v.dat"));
             EXPECT_EQ(t.file(t.variable(3)->file), t.path("e.dat"));
         }},
        {"carriage returns end lines", "FORMAT\r\ntype: ensight gold\r\nGEOMETRY\r\nmodel: x.geo\r\n",
         CHECK_CASE {
             EXPECT_EQ(lib->isGold, 1);
             EXPECT_EQ(t.file(lib->modelFile), t.path("x.geo"));
         }},
        {"names and descriptions of any length are kept whole",
         "GEOMETRY\nmodel: " + std::string(300, 'g') + ".geo\nVARIABLE\nscalar per node: \"" + std::string(200, 'd') +
             " x\" " + std::string(120, 'f') + " # c\n",
         CHECK_CASE {
             EXPECT_EQ(t.file(lib->modelFile), t.path(std::string(300, 'g') + ".geo"));
             EXPECT_EQ(t.file(t.variable(1)->description), std::string(200, 'd') + " x");
             EXPECT_EQ(t.file(t.variable(1)->file), t.path(std::string(120, 'f')));
         }},
        {"an empty quoted word counts", "VARIABLE\nscalar per node: \"\" e.dat\n",
         CHECK_CASE { EXPECT_EQ(t.file(t.variable(1)->description), ""); }},
        {"lines outside sections are ignored", "# comment\nnonsense line\n\nFORMAT\ntype: ensight gold\n",
         CHECK_CASE { EXPECT_EQ(lib->isGold, 1); }},
    };
    for (const Good& c : cases) {
        // Labels every failure inside this iteration with the case description, since all the
        // cases share one test.
        SCOPED_TRACE(c.what);
        // ASSERT stops at the first case that fails to open, because its check would read a record
        // that was never filled.
        ASSERT_EQ(readCase(c.text), 0);
        // A case that opens must leave no report behind, not even a warning.
        expectNoReport();
        c.check(*this, m_lib);
        // Closing before the next case makes the next readCase start from an empty record; the
        // close itself must not leave an error on the data function.
        vdm_DataFunClose(m_df);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
    }
}

// Cases that fail: the section's own text (or none) before "Error reading file= %s".
TEST_F(EnSightCaseTest, MalformedLinesFailTheOpenWithTheirSectionText)
{
    // One failing case: its description, its case text and the section text expected as the first
    // report.
    struct Bad
    {
        const char* what;
        std::string text;
        const char* section; // null: only the file text
    };
    // Detail texts reported first when a line inside the TIME, FILE or VARIABLE section cannot be
    // read. Cases in FORMAT, GEOMETRY, or with an unknown second word on a TIME or FILENAME line,
    // get only the file report.
    const char* const kTime = "Error reading TIME section";
    const char* const kFile = "Error reading FILE section";
    const char* const kVar = "Error reading VARIABLE section";
    // Overflow example: start 2147483600 plus one increment of 100 gives 2147483700, which already
    // exceeds the int maximum of 2147483647 at the second of the three steps. In "a word of a
    // value line that is no number", one time value is missing, so the list goes on into the next
    // line and reads "filename" as a value. The lower-case spelling keeps it from being taken as a
    // section header.
    const std::vector<Bad> cases = {
        {"a fourth format word", "FORMAT\ntype: ensight gold extra\n", nullptr},
        {"another format", "FORMAT\ntype: vtk\n", nullptr},
        {"a model time set that is no integer", "GEOMETRY\nmodel: x x.geo*\n", nullptr},
        {"a model file set that is no integer", "GEOMETRY\nmodel: 1 y x.geo*\n", nullptr},
        {"a measured time set that is no integer", "GEOMETRY\nmeasured: a m.dat\n", nullptr},
        {"a time set number that is no integer", "TIME\ntime set: one\n", kTime},
        {"a time set number beyond the int range", "TIME\ntime set: 99999999999\n", kTime},
        {"TIME with another second word", "TIME\ntime steps: 2\n", nullptr},
        {"FILENAME with another second word", "TIME\ntime set: 1\nfilename index: 2\n", nullptr},
        {"a number of steps that is no integer", "TIME\ntime set: 1\nnumber of steps: many\n", kTime},
        {"a number of steps of two billion", "TIME\ntime set: 1\nnumber of steps: 2000000000\n", kTime},
        {"a negative number of steps", "TIME\ntime set: 1\nnumber of steps: -1\n", kTime},
        {"more steps than a case may declare, over its sets",
         "TIME\ntime set: 1\nnumber of steps: 600000\ntime set: 2\nnumber of steps: 600000\n", kTime},
        {"a time value that is no number", "TIME\ntime set: 1\nnumber of steps: 2\ntime values: 1 x\n", kTime},
        {"a word of a value line that is no number",
         "TIME\ntime set: 1\nnumber of steps: 3\ntime values: 1\nfilename numbers: 1 2 3\n", kTime},
        {"time values before the number of steps", "TIME\ntime set: 1\ntime values: 1 2\n", kTime},
        {"a file number that is no integer", "TIME\ntime set: 1\nnumber of steps: 1\nfilename numbers: x1\n",
         kTime},
        {"a start number that is no integer", "TIME\ntime set: 1\nnumber of steps: 1\nfilename start number: a\n",
         kTime},
        {"file numbers that overflow", "TIME\ntime set: 1\nnumber of steps: 3\nfilename start number: 2147483600\n"
                                       "filename increment: 100\n",
         kTime},
        {"time values from a missing file", "TIME\ntime set: 1\nnumber of steps: 1\ntime values file: none.txt\n",
         kTime},
        {"a file set number that is no integer", "FILE\nfile set: x\n", kFile},
        {"a file step count that is no integer", "FILE\nfile set: 1\nnumber of steps: x\n", kFile},
        {"a file step count of two billion", "FILE\nfile set: 1\nnumber of steps: 2000000000\n", kFile},
        {"a file index that is no integer", "FILE\nfile set: 1\nfilename index: x\n", kFile},
        {"a variable line with too few words", "VARIABLE\nscalar per node: p\n", kVar},
        {"a variable line without its location", "VARIABLE\ncomplex scalar\n", kVar},
        {"a complex line without its frequency", "VARIABLE\ncomplex scalar per node: c r.dat i.dat\n", kVar},
        {"a variable time set that is no integer", "VARIABLE\nscalar per node: x p p.dat\n", kVar},
        {"a variable file set that is no integer", "VARIABLE\nscalar per node: 1 x p p.dat\n", kVar},
        {"a frequency that is no number", "VARIABLE\ncomplex scalar per node: c r.dat i.dat often\n", kVar},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops reports left by the previous case, so the size check below counts only this open.
        clearReports();
        // The open must fail with the file error code and not some other error code.
        EXPECT_EQ(openCase(c.text), SYS_ERROR_FILE);
        const std::vector<KitReport>& got = reports();
        // Two reports when the section adds its own text, otherwise only the file report; any
        // extra report would also fail here.
        ASSERT_EQ(got.size(), c.section ? 2u : 1u);
        if (c.section) {
            EXPECT_EQ(got[0].name, "vdm_EnSightLibOpen");
            EXPECT_EQ(got[0].code, SYS_ERROR_FILE);
            EXPECT_EQ(got[0].detail, c.section);
        }
        // The last report always names the open function and the full path of the case file,
        // whichever section failed.
        EXPECT_EQ(got.back().name, "vdm_EnSightLibOpen");
        EXPECT_EQ(got.back().code, SYS_ERROR_FILE);
        EXPECT_EQ(got.back().detail, "Error reading file= " + path("test.case"));
        // The failed open leaves the library closed with nothing of the case kept.
        EXPECT_EQ(m_lib->openType, 0);
        EXPECT_EQ(m_lib->variables, nullptr);
        EXPECT_EQ(m_lib->caseFile, nullptr);
        // Clears this failure's reports so they do not reach the next case or the end of the test.
        clearReports();
    }
}

// Checks that a values file is read as a stream of words, as many as the step count needs, then
// checks that a file with too few numbers fails the open.
TEST_F(EnSightCaseTest, ValuesFromFilesAreTheFirstWordsOfTheFile)
{
    // The comment line, the tab, the '#' remainder and the empty line are all skipped. Five steps
    // take 0.0 0.25 0.5 0.75 1.0, and the 9s after them are beyond the step count and never read.
    ASSERT_TRUE(write("times.txt", "# times of the run\n0.0\t0.25 0.5 # half\n\n0.75 1.0 9 9 9\n"));
    // Twenty-five numbers on one line, to show that the count of words a line can give is not
    // capped.
    ASSERT_TRUE(write("numbers.txt", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n"));
    // Only two numbers, for a set that will ask for three.
    ASSERT_TRUE(write("short.txt", "1 2\n"));
    ASSERT_EQ(readCase("TIME\ntime set: 1\nnumber of steps: 5\ntime values file: times.txt\n"
                       "time set: 2\nnumber of steps: 25\nfilename numbers file: numbers.txt\n"),
              0);
    ASSERT_NE(timeSet(1), nullptr);
    EXPECT_EQ(times(timeSet(1)), std::vector<float>({0.f, 0.25f, 0.5f, 0.75f, 1.f}));
    std::vector<int> expected(25);
    for (int k = 0; k < 25; ++k)
        expected[k] = k + 1;
    // Every word of a line counts, also beyond the twentieth.
    EXPECT_EQ(numbers(timeSet(2)), expected);
    // Closes the first case before the second readCase opens a new one into the same library.
    vdm_DataFunClose(m_df);
    // Three steps but only two numbers in the file, so the open fails the same way a bad word in
    // the case text would.
    EXPECT_EQ(readCase("TIME\ntime set: 1\nnumber of steps: 3\nfilename numbers file: short.txt\n"), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 2u);
    // The shortage is reported with the TIME section text first, then the file report.
    EXPECT_EQ(reports()[0].detail, "Error reading TIME section");
    clearReports();
}

TEST_F(EnSightCaseTest, WordReaderGivesWordsThenEmptyWords)
{
    // Leading blanks, a tab, a comment, an empty line, a CRLF line, a 100-character word, and a
    // last word cut by '#' with no line feed after it.
    ASSERT_TRUE(write("words.txt", "  alpha\tbeta # gamma\n\n\r\n" + std::string(100, 'w') + " last\r\nafter#"));
    // 0 means the words file was opened.
    ASSERT_EQ(vdm_EnSightLib_OpenWords(m_lib, path("words.txt").c_str()), 0);
    std::vector<std::string> words;
    // Eight reads, three more than there are words, to show what the reader gives once the words
    // run out.
    for (int k = 0; k < 8; ++k)
        words.push_back(vdm_EnSightLib_NextWord(m_lib));
    // '#' and the line ends separate words, the long word comes back whole, and after the last
    // word every call gives an empty word rather than failing.
    EXPECT_EQ(words, std::vector<std::string>({"alpha", "beta", std::string(100, 'w'), "last", "after", "", "", ""}));
    // Once the words run out the reader no longer holds a file.
    EXPECT_EQ(m_lib->wordFile, nullptr);
    // A missing file gives 1, and a later NextWord still returns "" rather than touching a file.
    EXPECT_EQ(vdm_EnSightLib_OpenWords(m_lib, path("missing.txt").c_str()), 1);
    EXPECT_STREQ(vdm_EnSightLib_NextWord(m_lib), "");
}

// Checks how a step number is put into a file name pattern, and how many '*' the pattern has.
TEST_F(EnSightCaseTest, StepFileNamesReplaceTheFirstRunOfStars)
{
    // One pattern, the step number put into it, the expected name, and the expected return, which
    // is the length of the first run of '*'.
    struct Case
    {
        const char* pattern;
        int number;
        const char* name;
        int stars;
    };
    // The number is zero-padded to the width of the '*' run, so 7 in "***" gives "007". A wider
    // number is not cut: 12345 in "***" gives "12345". A minus sign counts toward the width: -1 in
    // "**" gives "-1". Only the first run is replaced.
    const Case cases[] = {
        {"geo.***", 7, "geo.007", 3},
        {"geo*", 12, "geo12", 1},
        {"a**b", 3, "a03b", 2},
        {"a**b*", 5, "a05", 2},      // a pattern ending in '*' keeps nothing after the number
        {"plain.geo", 3, "plain.geo", 0},
        {"d.**********", 42, "d.0000000042", 10},
        {"d.***********x", 42, "d.x", 11}, // more than ten '*': no number
        {"n**.x", -1, "n-1.x", 2},
        {"n***", 12345, "n12345", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        char* name = nullptr;
        // The return counts the '*' of the first run even when no number is put in, as with
        // eleven.
        EXPECT_EQ(vdm_EnSightLib_FileName(c.pattern, c.number, &name), c.stars);
        // A name is always returned, also for a pattern with no '*'.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        // The name is allocated for the caller, who frees it with vsy_Free.
        vsy_Free(name);
    }
}

// The record's folder is set directly, so each join is tested without opening a case file.
TEST_F(EnSightCaseTest, ACaseAtTheRootOrWithoutFolderJoinsItsNames)
{
    // A case in the current folder has "." as its base, so names are joined as "./x.geo".
    m_lib->baseName = vsy_StringDup(".");
    char* joined = vdm_EnSightLib_JoinBase(m_lib, "x.geo");
    EXPECT_STREQ(joined, "./x.geo");
    vsy_Free(joined);
    vsy_Free(m_lib->baseName);
    // At the root the base is "/", and the join must not double the slash.
    m_lib->baseName = vsy_StringDup("/");
    joined = vdm_EnSightLib_JoinBase(m_lib, "x.geo");
    EXPECT_STREQ(joined, "/x.geo");
    vsy_Free(joined);
    vsy_Free(m_lib->baseName);
    // Leaves no pointer to the freed string in the record.
    m_lib->baseName = nullptr;
}

// ---------------------------------------------------------------- the samples

// What the test reads from a sample's case text itself: the words of its lines by section
// (the samples hold no quotes), and the entries those words make.
struct SampleCase
{
    // Lines of each section as lists of words, in file order; the section header lines themselves
    // are not stored.
    std::vector<std::vector<std::string>> format, geometry, variable, time, file;

    // A line whose first word is exactly a section name switches sections. Any other line goes
    // into the current section unless it starts with '#'. Lines before the first header are
    // dropped. "FILENAME" does not equal "FILE", so such a line stays in the section before it.
    explicit SampleCase(const std::string& text)
    {
        // Stays null until the first section header, which is what drops the lines before it.
        std::vector<std::vector<std::string>>* section = nullptr;
        for (const std::vector<std::string>& words : enstest::TextWords(text)) {
            if (words.empty())
                continue;
            const std::string& w = words[0];
            if (w == "FORMAT")
                section = &format;
            else if (w == "GEOMETRY")
                section = &geometry;
            else if (w == "VARIABLE")
                section = &variable;
            else if (w == "TIME")
                section = &time;
            else if (w == "FILE")
                section = &file;
            else if (section && w[0] != '#')
                section->push_back(words);
        }
    }
    // The words after the line's first `key` words, of the first line that begins with them.
    std::vector<std::string> after(const std::vector<std::vector<std::string>>& lines, std::size_t key,
                                   const std::string& first) const
    {
        // Only the first word is compared, so the earliest line starting with that word wins
        // whatever its later words are. For "number of steps: 3", a key of 3 gives {"3"}.
        for (const auto& words : lines)
            if (words.size() >= key && words[0] == first)
                return std::vector<std::string>(words.begin() + key, words.end());
        // Empty when no line matches, which the callers read as the entry being absent.
        return {};
    }
    // The numbers that follow "<key words>" in the TIME section, over the lines after it.
    std::vector<std::string> list(const std::string& first, const std::string& second, std::size_t n) const
    {
        // Words gathered so far, at most n.
        std::vector<std::string> out;
        // Set once the header line is found; from then on every later line of the TIME section
        // feeds the list.
        bool on = false;
        for (const auto& words : time) {
            std::size_t from = 0;
            if (!on && words.size() >= 2 && words[0] == first && words[1] == second) {
                on = true;
                // Skips the two header words on the header line itself, so "time values: 0.3"
                // gives 0.3, and "time values:" followed by a line "0.3" gives the same.
                from = 2;
            } else if (!on) {
                continue;
            }
            // Stops inside a line once n words are taken, so words after the count are ignored
            // like the library ignores them.
            for (std::size_t k = from; k < words.size() && out.size() < n; ++k)
                out.push_back(words[k]);
            // No later line is read once the list is full.
            if (out.size() >= n)
                break;
        }
        return out;
    }
};

// A separate suite name for the tests that need the sample data files.
class EnSightSampleCaseTest : public EnSightCaseTest
{
};

// Checks each sample's record against the test's own reading of the same case text.
TEST_F(EnSightSampleCaseTest, EverySampleCaseParsesIntoWhatItsTextHolds)
{
    const char* const samples[] = {"blow1_ascii/blow1_ascii.case", "blow2_bin/blow2_bin.case",
                                   "elements/elements.case",       "elements6/elements6.case",
                                   "naca_bin/naca.bin.case",       "test_bin/TEST_bin.case"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        // The samples live under the test data folder given at build time.
        const std::string p = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/" + sample;
        // GTEST_SKIP ends the whole test, so one unreadable sample skips the samples after it too.
        if (access(p.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << p;
        // Names in the record are joined with the folder of the case file, so the expected names
        // are built from it.
        const std::string folder = p.substr(0, p.rfind('/'));
        // The test reads the text itself, apart from the library, to get the expected values.
        const SampleCase c(KitTestReadFile(p));
        // Opens the sample through the library; a failed open stops the test here.
        ASSERT_EQ(openPath(p), 0);
        expectNoReport();

        // FORMAT: "type: ensight [gold]".
        const std::vector<std::string> type = c.after(c.format, 1, "type:");
        ASSERT_FALSE(type.empty());
        // "ensight gold" leaves two words after "type:", giving Gold; "ensight" alone gives one
        // word.
        EXPECT_EQ(m_lib->isGold, type.size() == 2 ? 1 : 0);

        // GEOMETRY: "model: [ts [fs]] file".
        const std::vector<std::string> model = c.after(c.geometry, 1, "model:");
        ASSERT_FALSE(model.empty());
        // The last word of the model line is always its file name.
        EXPECT_EQ(file(m_lib->modelFile), folder + "/" + model.back());
        const bool wild = model.back().find('*') != std::string::npos;
        // With two words, the first is a time set only when the name has a '*'. With three words
        // it always is. So "model: 1 x.geo" expects 0, and "model: 2 x.geo**" expects 2.
        EXPECT_EQ(m_lib->modelTimeSet, model.size() >= 2 && (wild || model.size() == 3) ? std::stoi(model[0]) : 0);
        // Only a three-word line carries a file set, in its second word.
        EXPECT_EQ(m_lib->modelFileSet, model.size() == 3 ? std::stoi(model[1]) : 0);

        // VARIABLE: one line per variable, in order.
        ASSERT_EQ(m_lib->numVariables, static_cast<int>(c.variable.size()));
        for (std::size_t k = 0; k < c.variable.size(); ++k) {
            const std::vector<std::string>& w = c.variable[k];
            SCOPED_TRACE(w[0] + " " + w.back());
            vdm_EnSightVar* v = variable(static_cast<int>(k) + 1);
            ASSERT_NE(v, nullptr);
            const bool complex = w[0] == "complex";
            // Header words: "scalar per node:" has 3, while "complex scalar per node:" and "tensor
            // symm per node:" have 4.
            const std::size_t header = complex || w[0] == "tensor" ? 4 : 3;
            // Words at the end: a description and a file, or for a complex variable a description,
            // a real file, an imaginary file and a frequency.
            const std::size_t trailing = complex ? 4 : 2;
            EXPECT_EQ(v->complex, complex ? 1 : 0);
            // The last header word gives the location: "node:" is node, and any other is taken as
            // element.
            EXPECT_EQ(v->location, w[header - 1] == "node:" ? VDM_ENSIGHTLIB_NODE : VDM_ENSIGHTLIB_ELEMENT);
            const std::string& kind = w[complex ? 1 : 0];
            // Scalar is expected as 0, vector as 1, and any other kind as 2.
            EXPECT_EQ(v->kind, kind == "scalar" ? 0 : kind == "vector" ? 1 : 2);
            EXPECT_EQ(file(v->description), w[w.size() - trailing]);
            EXPECT_EQ(file(v->file), folder + "/" + w[w.size() - trailing + 1]);
            if (complex) {
                EXPECT_EQ(file(v->imagFile), folder + "/" + w[w.size() - 2]);
                EXPECT_EQ(v->hasFrequency, 1);
                EXPECT_FLOAT_EQ(v->frequency, std::stof(w.back()));
            }
            // The words between header and end are the set numbers. For example, "scalar per node:
            // 1 p p.dat" has 6 - 3 - 2 = 1 set word, so its time set is 1.
            const std::size_t sets = w.size() - header - trailing;
            const bool varWild = w[w.size() - trailing + 1].find('*') != std::string::npos;
            // With no time set given, a '*' in the file name gives time set 1, as in the table
            // case for "p.****".
            EXPECT_EQ(v->timeSet, sets >= 1 ? std::stoi(w[header]) : varWild ? 1 : 0);
            EXPECT_EQ(v->fileSet, sets >= 2 ? std::stoi(w[header + 1]) : 0);
        }

        // TIME: the set, its steps, its time values and file numbers.
        const std::vector<std::string> set = c.after(c.time, 2, "time");
        // The test expects at most one time set per sample.
        EXPECT_EQ(count(m_lib->timeSets), set.empty() ? 0 : 1);
        if (!set.empty()) {
            vdm_EnSightTimeSet* ts = timeSet(std::stoi(set[0]));
            ASSERT_NE(ts, nullptr);
            // "number of steps: n" leaves n as the first word after three.
            const int steps = std::stoi(c.after(c.time, 3, "number")[0]);
            ASSERT_EQ(ts->numSteps, steps);
            // The values may go on over several lines, which list() follows.
            const std::vector<std::string> values = c.list("time", "values:", steps);
            ASSERT_EQ(static_cast<int>(values.size()), steps);
            for (int k = 0; k < steps; ++k)
                EXPECT_FLOAT_EQ(ts->times[k], std::stof(values[k])) << k;
            // The file numbers stay 0 when the text gives neither a list nor both a start and an
            // increment.
            std::vector<int> expected(steps, 0);
            const std::vector<std::string> listed = c.list("filename", "numbers:", steps);
            const std::vector<std::string> start = c.list("filename", "start", 2);     // "number:", start
            const std::vector<std::string> increment = c.list("filename", "increment:", 1);
            if (!listed.empty()) {
                for (int k = 0; k < steps; ++k)
                    expected[k] = std::stoi(listed[k]);
            } else if (start.size() == 2 && increment.size() == 1) {
                for (int k = 0; k < steps; ++k)
                    expected[k] = std::stoi(start[1]) + k * std::stoi(increment[0]);
            }
            EXPECT_EQ(numbers(ts), expected);
        }

        // FILE: "file set: n" and "number of steps: m".
        const std::vector<std::string> fset = c.after(c.file, 2, "file");
        EXPECT_EQ(count(m_lib->fileSets), fset.empty() ? 0 : 1);
        if (!fset.empty()) {
            vdm_EnSightFileSet* fs = fileSet(std::stoi(fset[0]));
            ASSERT_NE(fs, nullptr);
            // With no index lines read, the set's total must equal its single "number of steps:"
            // value.
            EXPECT_EQ(fs->totalSteps, std::stoi(c.after(c.file, 3, "number")[0]));
            // The test expects no "filename index" entries in the samples.
            EXPECT_EQ(fs->numIndices, 0);
        }
        // Closes each sample before the next one opens; the close must leave no error.
        vdm_DataFunClose(m_df);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
    }
}

// The features each sample is known for, spelled out.
TEST_F(EnSightSampleCaseTest, SampleFeatures)
{
    const std::string root = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/";
    // Only the naca sample is checked before skipping; the others are taken to be present with it.
    if (access((root + "naca_bin/naca.bin.case").c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << root;
    // blow1_ascii: both steps in one file, a FILE set of two steps.
    ASSERT_EQ(openPath(root + "blow1_ascii/blow1_ascii.case"), 0);
    EXPECT_EQ(m_lib->modelFileSet, 1);
    ASSERT_NE(fileSet(1), nullptr);
    EXPECT_EQ(fileSet(1)->totalSteps, 2);
    // The fourth variable uses the same file set as the model.
    EXPECT_EQ(variable(4)->fileSet, 1);
    vdm_DataFunClose(m_df);
    // blow2_bin: '***' wildcards numbered 0 and 1.
    ASSERT_EQ(openPath(root + "blow2_bin/blow2_bin.case"), 0);
    // The model name keeps its '*' run; a step's file name is built later from it and a file
    // number.
    EXPECT_EQ(file(m_lib->modelFile), root + "blow2_bin/blow2_bin.geo***");
    // Two steps numbered 0 and 1 go into the '***' run.
    EXPECT_EQ(numbers(timeSet(1)), std::vector<int>({0, 1}));
    EXPECT_EQ(times(timeSet(1)), std::vector<float>({0.0f, 0.1f}));
    vdm_DataFunClose(m_df);
    // naca_bin: file numbers 1 and 3, the last line without a line feed.
    ASSERT_EQ(openPath(root + "naca_bin/naca.bin.case"), 0);
    // The numbers skip 2, so they must come from the text and not from counting the steps.
    EXPECT_EQ(numbers(timeSet(1)), std::vector<int>({1, 3}));
    EXPECT_EQ(times(timeSet(1)), std::vector<float>({1.f, 3.f}));
    EXPECT_EQ(variable(1)->timeSet, 1);
    vdm_DataFunClose(m_df);
    // test_bin: the time value on the line after "time values:".
    ASSERT_EQ(openPath(root + "test_bin/TEST_bin.case"), 0);
    EXPECT_EQ(times(timeSet(1)), std::vector<float>({0.3f}));
    EXPECT_EQ(numbers(timeSet(1)), std::vector<int>({1}));
    EXPECT_EQ(m_lib->elemVectors, 1);
    vdm_DataFunClose(m_df);
    // elements and elements6: complex variables, the EnSight 6 format.
    for (const char* name : {"elements/elements.case", "elements6/elements6.case"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(openPath(root + name), 0);
        // Only the name without a '6' is expected to be Gold.
        EXPECT_EQ(m_lib->isGold, std::string(name).find("6") == std::string::npos ? 1 : 0);
        EXPECT_EQ(m_lib->numVariables, 10);
        int complex = 0;
        // complex holds 0 or 1, so the sum counts the complex variables, expected to be 4 of the
        // 10.
        for (int k = 1; k <= 10; ++k)
            complex += variable(k)->complex;
        EXPECT_EQ(complex, 4);
        EXPECT_EQ(variable(3)->kind, VDM_ENSIGHTLIB_TENSOR);
        EXPECT_EQ(m_lib->nodeVectors, 1);
        EXPECT_EQ(m_lib->elemVectors, 1);
        vdm_DataFunClose(m_df);
    }
}

} // namespace

} // namespace en_sight_case_test
