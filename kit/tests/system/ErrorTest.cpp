/*
 * Tests the error-reporting and allocation layer. vsy_ErrorPrint formats a report on stdout,
 * vsy_ErrorText gives the fixed text for a code, and vsy_ErrorReport and vsy_ErrorReportf pass a
 * report to whichever handler is installed. The KitTest fixture installs a capturing handler and
 * allocation hooks, so tests can read reports back with reports() and expectReport and can make
 * chosen allocations fail with failAllocation. A small Sample record, built the way the kit's
 * create functions are, shows forEachAllocationFailure rerunning a construction with each
 * allocation failing in turn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/tests/KitTestSupport.h"

namespace error_test {

namespace {

// What the default handler prints for one report.
std::string Printed(const char* name, int code, const char* detail)
{
    // Stdout is captured because the default handler writes there; vsy_ErrorFile() is checked to
    // be stdout further down.
    testing::internal::CaptureStdout();
    vsy_ErrorPrint(name, code, detail);
    return testing::internal::GetCapturedStdout();
}

struct PrintCase
{
    const char* name;
    int code;
    const char* detail;
    const char* expected;
};

TEST(KitErrorPrint, PrintsNameCodeTextAndDetail)
{
    // Example: name "Dataset" with code 4 prints a blank line, "Dataset: ierr= 4", the code's
    // text, then the detail; an empty detail adds no line.
    const PrintCase cases[] = {
        {"vdm_DatasetDef", 1, "type= 99",
         "\nvdm_DatasetDef: ierr= 1\nSYS_ERROR_VALUE       Argument with an improper value\ntype= 99\n"},
        {"Dataset", 4, "Creation Failure",
         "\nDataset: ierr= 4\nSYS_ERROR_MEMORY      Memory allocation failure\nCreation Failure\n"},
        {"vsy_X", 13, "", "\nvsy_X: ierr= 13\nSYS_ERROR_SEVERE      Severe internal error has occurred\n"},
        // Code 0 and codes outside 1..13 print no code text.
        {"vsy_X", 0, "", "\nvsy_X: ierr= 0\n"},
        {"vsy_X", 14, "", "\nvsy_X: ierr= 14\n"},
        {"vsy_X", -1, "", "\nvsy_X: ierr= -1\n"},
        {"vsy_X", 14, "idst= 3", "\nvsy_X: ierr= 14\nidst= 3\n"},
        // Without a name: no "ierr" line.
        {nullptr, 6, "", "\nSYS_ERROR_FILE        File access failure\n"},
        {nullptr, 0, "  line 12 of deck.inp", "\n  line 12 of deck.inp\n"},
        {nullptr, 0, "", "\n"},
    };
    for (const PrintCase& c : cases)
        EXPECT_EQ(Printed(c.name, c.code, c.detail), c.expected) << (c.name ? c.name : "<null>") << " " << c.code;
}

TEST(KitErrorPrint, CodeTextsNameTheCodeInTwentyTwoColumns)
{
    const char* const names[] = {"SYS_ERROR_NONE", "SYS_ERROR_VALUE", "SYS_ERROR_ENUM",
                                 "SYS_ERROR_OBJECTTYPE", "SYS_ERROR_MEMORY", "SYS_ERROR_NULLOBJECT",
                                 "SYS_ERROR_FILE", "SYS_ERROR_COMPUTE", "SYS_ERROR_OPERATION",
                                 "SYS_ERROR_OVERFLOW", "SYS_ERROR_UNDERFLOW", "SYS_ERROR_UNKNOWN",
                                 "SYS_ERROR_FORMAT", "SYS_ERROR_SEVERE"};
    // Each text is the code's symbolic name padded with spaces to 22 columns; column 22 must hold
    // the first character of the description, not padding.
    for (int code = 0; code <= 13; ++code) {
        const std::string text = vsy_ErrorText(code);
        std::string field = names[code];
        field.resize(22, ' ');
        EXPECT_EQ(text.substr(0, 22), field) << code;
        EXPECT_NE(text[22], ' ') << code;
        if (code > 0) {
            // Code 0 is left out here because, without a name, it prints only a blank line and not
            // its text.
            EXPECT_EQ(Printed(nullptr, code, ""), "\n" + text + "\n");
        }
    }
    EXPECT_STREQ(vsy_ErrorText(0), "SYS_ERROR_NONE        No error recorded.  This value is zero");
    EXPECT_STREQ(vsy_ErrorText(5), "SYS_ERROR_NULLOBJECT  A NULL object pointer has been encountered");
    EXPECT_EQ(vsy_ErrorText(14), nullptr);
    EXPECT_EQ(vsy_ErrorText(-1), nullptr);
    EXPECT_EQ(vsy_ErrorFile(), stdout);
}

class KitErrorTest : public KitTest
{
};

// Collects each report the recording handler sees as name|code|detail; so that one string
// comparison checks both the order and the count.
std::string g_seen;
void RecordingHandler(const char* name, int code, const char* detail)
{
    g_seen += std::string(name ? name : "<null>") + "|" + std::to_string(code) + "|" + detail + ";";
}

TEST_F(KitErrorTest, ReportsReachTheHandlerInForceOnce)
{
    vsy_ErrorReport("vdm_LibraryDef", SYS_ERROR_ENUM, "type= 0");
    expectReport("vdm_LibraryDef", SYS_ERROR_ENUM, "type= 0");
    // A missing detail arrives as an empty text; formatted details use the C locale.
    vsy_ErrorReport(nullptr, 0, nullptr);
    expectReport(nullptr, 0, "");
    vsy_ErrorReportf("vsy_X", SYS_ERROR_VALUE, "x= %g, name= %s", 0.5, "abc");
    expectReport("vsy_X", SYS_ERROR_VALUE, "x= 0.5, name= abc");
    // A text holds the longest path the system takes whole, with room around it; beyond that
    // it is cut.
    const std::string path(VSY_PATH_BYTES - 1, 'p');
    vsy_ErrorReportf("vsy_X", SYS_ERROR_VALUE, "Cannot read the file, filename= %s", path.c_str());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail, "Cannot read the file, filename= " + path);
    clearReports();
    const std::string longText(VSY_PATH_BYTES + 3000, 'a');
    vsy_ErrorReportf("vsy_X", SYS_ERROR_VALUE, "%s", longText.c_str());
    ASSERT_EQ(reports().size(), 1u);
    // Of the VSY_PATH_BYTES + 3000 characters, only the first VSY_PATH_BYTES + 1023 survive.
    EXPECT_EQ(reports()[0].detail, longText.substr(0, VSY_PATH_BYTES + 1023));
    clearReports();

    // Another handler replaces the capturing one; null brings the printer back.
    g_seen.clear();
    // While RecordingHandler is installed, the fixture's capture sees nothing, which
    // expectNoReport confirms at the end.
    vsy_ErrorSetHandler(RecordingHandler);
    EXPECT_EQ(vsy_ErrorGetHandler(), &RecordingHandler);
    vsy_ErrorReport("a", 1, "d");
    // Null restores vsy_ErrorPrint, so the next report goes to stdout and must be captured to be
    // checked.
    vsy_ErrorSetHandler(nullptr);
    EXPECT_EQ(vsy_ErrorGetHandler(), &vsy_ErrorPrint);
    testing::internal::CaptureStdout();
    vsy_ErrorReport("b", 2, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nb: ierr= 2\nSYS_ERROR_ENUM        Argument is not a valid option\n");
    EXPECT_EQ(g_seen, "a|1|d;");
    expectNoReport();
}

// Record has ierr as its first field, which is where vsy_ObjectError reads and clears it in this
// test.
struct Record
{
    int ierr;
    double value;
};

// RecordB puts ierr after a pointer, the layout this test gives to vsy_ObjectErrorB.
struct RecordB
{
    void* owner;
    int ierr;
};

TEST_F(KitErrorTest, ObjectErrorReturnsTheFlagAndClearsIt)
{
    Record r{SYS_ERROR_FILE, 1.0};
    // The first call returns the flag and the second returns 0 because the flag was reset; value
    // is checked to show that only ierr changes.
    EXPECT_EQ(vsy_ObjectError(&r), SYS_ERROR_FILE);
    EXPECT_EQ(vsy_ObjectError(&r), 0);
    EXPECT_EQ(r.value, 1.0);
    RecordB b{&r, SYS_ERROR_FORMAT};
    EXPECT_EQ(vsy_ObjectErrorB(&b), SYS_ERROR_FORMAT);
    EXPECT_EQ(vsy_ObjectErrorB(&b), 0);
    EXPECT_EQ(b.owner, &r);
    // A null object reads as no error.
    EXPECT_EQ(vsy_ObjectError(nullptr), 0);

    // The fixture counts live vsy_Malloc blocks; vsy_ObjectEnd releases one and accepts null, and
    // vsy_FreeObject releases one as well.
    auto* p = static_cast<Record*>(vsy_Malloc(sizeof(Record)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(liveBlocks(), 1u);
    vsy_ObjectEnd(p);
    EXPECT_EQ(liveBlocks(), 0u);
    vsy_FreeObject(vsy_Malloc(8));
    vsy_ObjectEnd(nullptr);
    EXPECT_EQ(liveBlocks(), 0u);
}

TEST_F(KitErrorTest, AllocationGoesThroughTheHooks)
{
    // Zero bytes still give a block, so that null always means failure.
    void* z = vsy_Malloc(0);
    ASSERT_NE(z, nullptr);
    z = vsy_Realloc(z, 0);
    ASSERT_NE(z, nullptr);
    vsy_Free(z);
    vsy_Free(nullptr);

    // Realloc of no block allocates.
    const std::size_t before = allocationCount();
    auto* a = static_cast<int*>(vsy_Realloc(nullptr, 4 * sizeof(int)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(allocationCount(), before + 1);
    for (int i = 0; i < 4; ++i)
        a[i] = i + 1;

    // A failed resize leaves the old block valid.
    failAllocation(1);
    EXPECT_EQ(vsy_Realloc(a, 1000 * sizeof(int)), nullptr);
    EXPECT_TRUE(injectedFailure());
    EXPECT_EQ(a[3], 4);
    // With the injected failure used up, the same resize through vsy_ReallocArray succeeds and
    // keeps the first four values.
    a = static_cast<int*>(vsy_ReallocArray(a, 1000, sizeof(int)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[3], 4);
    vsy_Free(a);

    // The k-th allocation fails, and with andLater every later one.
    failAllocation(2);
    void* p1 = vsy_Malloc(8);
    EXPECT_EQ(vsy_Malloc(8), nullptr);
    void* p3 = vsy_Malloc(8);
    EXPECT_NE(p1, nullptr);
    EXPECT_NE(p3, nullptr);
    // With andLater set, every allocation from the first one on fails, until failAllocation(0)
    // turns injection off.
    failAllocation(1, true);
    EXPECT_EQ(vsy_Malloc(8), nullptr);
    EXPECT_EQ(vsy_Malloc(8), nullptr);
    failAllocation(0);
    vsy_Free(p1);
    vsy_Free(p3);

    // Negative counts and overflowing sizes never reach the hooks.
    const std::size_t n = allocationCount();
    EXPECT_EQ(vsy_MallocArray(-1, 4), nullptr);
    EXPECT_EQ(vsy_MallocArray(INT64_MAX, 8), nullptr);
    EXPECT_EQ(vsy_ReallocArray(nullptr, (INT64_MAX / 2) + 1, 4), nullptr);
    EXPECT_EQ(allocationCount(), n);
    EXPECT_EQ(liveBlocks(), 0u);
}

// A record following the kit's conventions, to show how a create function fails.
struct Sample
{
    // ierr is the error flag that a failed construction sets while the record itself survives.
    int ierr;
    int* values;
};

void Sample_Construct(Sample* p)
{
    // When the record itself was not allocated, there is no flag to set, so only the report
    // records the failure.
    if (!p) {
        vsy_ErrorReport("Sample", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    p->ierr = 0;
    p->values = static_cast<int*>(vsy_MallocArray(10, sizeof(int)));
    // If the values array fails, the record is still returned with ierr set, so a caller must
    // check ierr as well as null.
    if (!p->values) {
        p->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("Sample", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

Sample* SampleBegin()
{
    auto* p = static_cast<Sample*>(vsy_Malloc(sizeof(Sample)));
    Sample_Construct(p);
    return p;
}

void SampleEnd(Sample* p)
{
    // vsy_Free accepts null, so a record whose array failed is released the same way.
    vsy_Free(p->values);
    vsy_Free(p);
}

TEST_F(KitErrorTest, FailureInjectionVisitsEveryAllocation)
{
    failAllocation(1);
    // The first allocation is the record itself, so failing it makes SampleBegin return null.
    EXPECT_EQ(SampleBegin(), nullptr);
    expectReport("Sample", SYS_ERROR_MEMORY, "Creation Failure");

    Sample* s = nullptr;
    int runs = 0;
    // The second lambda cleans up after each run, including runs where the record exists but its
    // array failed.
    EXPECT_TRUE(forEachAllocationFailure([&] { ++runs; s = SampleBegin(); },
                                         [&] { if (s) SampleEnd(s); s = nullptr; }));
    EXPECT_EQ(runs, 3); // fail the record, fail the values, then no failure met
    // Each failed run reports once, and the final run with no failure reports nothing.
    EXPECT_EQ(reports().size(), 2u);
    clearReports();
}

} // namespace

} // namespace error_test
