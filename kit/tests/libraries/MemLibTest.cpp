/*
 * Tests the memory library by building sample dataset trees, turning them into byte streams with
 * MemStreamWriter in machine or reversed byte order, and opening those bytes through a vdm_DataFun
 * wired to a vdm_MemLib. The fixture creates both objects in SetUp, installs the library's
 * functions into the data function, and keeps a copy of each opened stream in `held`, because
 * datasets loaded from a stream keep pointing into its bytes. Every failure is checked twice: once
 * as the interface's error code and once as exactly one entry in the KitTest report log. The tests
 * cover loading, malformed and hostile streams, the nesting limit, writing a new library, refused
 * arguments, installed slots, appending through the multiplexer and failed allocations.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/libraries/vdm_MemLib.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_System.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/libraries/MemStreamWriter.h"

namespace mem_lib_test {

namespace {

// Four triples that the writer puts in every stream header. The first test reads triple q back
// through vdm_DataFunGetInteger with type -2-q, so the order here must match types -2 to -5.
const int kDates[12] = {1, 2, 2024, 3, 4, 5, 6, 7, 2025, 8, 9, 10};

// A library of every kind of dataset the memory library holds: values of each data type,
// attributes of each type, a dataset without values, a sub-library holding another one, and
// a dataset record with unused bytes after its fields.
std::vector<MemDs> SampleLibrary()
{
    // Read back as six floats at index 0. Its first 24 bytes (6 floats of 4 bytes) are also
    // checked to lie inside the held stream.
    MemDs x = MemValues("X.N", 3, 2, SYS_FLOAT, std::vector<float>{1.f, 2.f, 3.f, 4.5f, -5.f, 6.f});
    x.atts = {MemText("Contents", "Position"),
              MemNumbers("Ids", VDM_ATT_INTEGER, std::vector<std::int32_t>{7, 8, 900000})};
    // Each of the four bytes of 0x01020304 differs, so a missing or doubled byte swap on a
    // reversed stream would yield a different number.
    MemDs elem = MemValues("ELEM.NODE.EL", 1, 1, SYS_INTEGER, std::vector<std::int32_t>{1, 2, 1, 0x01020304});
    elem.atts = {MemNumbers("Scale", VDM_ATT_DOUBLE, std::vector<double>{2.5, -1e300})};
    // The extreme exponents 1e-300 and -1e300 (in ELEM's attribute) fail to round-trip if any of
    // the eight bytes of a double is swapped in the wrong place.
    MemDs d = MemValues("D.N:1", 3, 2, SYS_DOUBLE, std::vector<double>{0.5, 1.5, -2.25, 1e-300, 7.0, 8.0});
    d.atts = {MemNumbers("Factor", VDM_ATT_FLOAT, std::vector<float>{1.5f}),
              MemNumbers("Wide", VDM_ATT_WIDE, std::vector<std::uint16_t>{0x41, 0x1234, 0})};
    // Without values (present=false) the stream carries no bytes for this dataset. Reads give
    // three zeros, or all bits set in mode 1, and its userptr stays null.
    MemDs empty = MemValues("EMPTY.N:1", 1, 3, SYS_FLOAT, std::vector<float>(3));
    empty.present = false;
    // A sub-library holding a dataset and a second sub-library, two levels deep. The first test
    // enters index 7 and then index 1 inside it.
    MemDs remesh = MemLibrary(
        "REMESH.L:1",
        {MemValues("X.N", 3, 1, SYS_FLOAT, std::vector<float>{10.f, 11.f, 12.f}),
         MemLibrary("INNER.L", {MemValues("D.N:2", 1, 2, SYS_INTEGER, std::vector<std::int32_t>{42, -43})})});
    remesh.atts = {MemText("Description", "Remeshed model")};
    MemDs last = MemValues("LAST.T", 1, 1, SYS_INTEGER, std::vector<std::int32_t>{99});
    // Five unused bytes after the record's fields. The loader must step by the record size, not
    // the size of the fields, or every later dataset would be misread.
    last.padding = 5;
    return {x,
            elem,
            d,
            MemValues("C.N:1", 1, 2, SYS_COMPLEX, std::vector<float>{1.f, -2.f, 3.f, 4.f}),
            MemValues("Z.N:1", 1, 1, SYS_DOUBLECOMPLEX, std::vector<double>{1.25, -2.5}),
            MemValues("PARAMETER.HOL.T", 1, 2, SYS_HOLLERITH,
                      std::vector<char>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}),
            empty,
            remesh,
            last};
}

// Serialises the tree with kDates in the header. With `reversed` set, the bytes are written in the
// opposite order to this machine's.
std::vector<unsigned char> Stream(const std::vector<MemDs>& root, bool reversed)
{
    return MemStreamWriter(reversed).stream(root, kDates);
}

// Builds the descriptor whose name is passed to vdm_DataFunOpen or vdm_DataFunAppend. snprintf
// truncates the name to fit s.name. data only points into `bytes`, so that vector must outlive
// every read through the descriptor.
vdm_MemLibStream Named(const char* name, const std::vector<unsigned char>& bytes)
{
    vdm_MemLibStream s = {};
    std::snprintf(s.name, sizeof s.name, "%s", name);
    s.data = bytes.data();
    s.size = static_cast<std::int64_t>(bytes.size());
    return s;
}

// Reads the whole dataset `index` into n elements of T. n must be at least the dataset's value
// count, since the read writes the full dataset into the buffer.
template <typename T> std::vector<T> ReadValues(vdm_DataFun* df, int index, std::size_t n)
{
    std::vector<T> v(n);
    vdm_DataFunReadDataset(df, index, v.data());
    return v;
}

// True when every byte is 0xFF, which is what reads of a dataset without values return in mode 1.
bool AllBitsSet(const void* p, std::size_t bytes)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; ++i)
        if (b[i] != 0xFF)
            return false;
    return true;
}

class KitMemLibTest : public KitTest
{
protected:
    // ASSERT in SetUp only ends SetUp, and gtest then fails the test. vdm_MemLibDataFun must run
    // before any vdm_DataFun call reaches the library.
    void SetUp() override
    {
        KitTest::SetUp();
        lib = vdm_MemLibBegin();
        df = vdm_DataFunBegin();
        ASSERT_NE(lib, nullptr);
        ASSERT_NE(df, nullptr);
        vdm_MemLibDataFun(lib, df);
    }
    void TearDown() override
    {
        // The data function is ended before the library it calls into.
        vdm_DataFunEnd(df);
        vdm_MemLibEnd(lib);
        KitTest::TearDown();
    }
    // Opens the library over (a copy of) the bytes, which the fixture keeps until the next
    // open; the interface's error code.
    int open(const std::vector<unsigned char>& bytes, const char* name = "sample.mem")
    {
        // Reassigning `held` frees the bytes a still-open library points into. Callers therefore
        // only reopen after a close or a failed open, and an open on an open library is refused as
        // "Already open".
        held = bytes;
        stream = Named(name, held);
        vdm_DataFunOpen(df, 0, stream.name, VDM_LIBRARY_MEMORY);
        return vdm_DataFunError(df);
    }
    // Opens a new and empty library.
    void openNew()
    {
        // Status 2 followed by an open with a null name creates a new, empty library instead of
        // reading a stream.
        vdm_DataFunSetStatus(df, 2);
        vdm_DataFunOpen(df, 0, nullptr, VDM_LIBRARY_MEMORY);
        ASSERT_EQ(vdm_DataFunError(df), 0);
    }
    int count()
    {
        // Stays -1 if the call leaves n unset.
        int n = -1;
        vdm_DataFunGetNumDatasets(df, &n);
        return n;
    }
    vdm_Dataset* dataset(int index)
    {
        // Looks the dataset up in the library that the data function currently exposes.
        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(df, &library);
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(library, index, &ds);
        return ds;
    }
    // Expects the interface's code and one report.
    void expectFailure(const char* name, int code, const char* detail)
    {
        // The streamed message goes with the code check so a mismatch shows which case was meant.
        EXPECT_EQ(vdm_DataFunError(df), code) << detail;
        expectReport(name, code, detail);
    }

    // The fixture owns lib and df. `stream` describes `held`, which holds the bytes of the last
    // call to open().
    vdm_MemLib* lib = nullptr;
    vdm_DataFun* df = nullptr;
    vdm_MemLibStream stream = {};
    std::vector<unsigned char> held;
};

TEST_F(KitMemLibTest, StreamsLoadInBothByteOrders)
{
    // The same checks run on both byte orders. Only the stored swap flag and the header bytes may
    // differ.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "machine order");
        const std::vector<unsigned char> bytes = Stream(SampleLibrary(), reversed);
        int little = 0;
        vsy_ByteOrder(&little);
        // Only on a little-endian machine does reversed mean big-endian, so only there is the
        // first word's byte sequence fixed.
        if (reversed && little) {
            EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4),
                      (std::vector<unsigned char>{0x00, 0x00, 0x10, 0xAD}));
        }
        ASSERT_EQ(open(bytes), 0);
        expectNoReport();
        // swap records that every value read from this stream must have its bytes reversed.
        EXPECT_EQ(lib->swap, reversed ? 1 : 0);

        vdm_Library* library = nullptr;
        vdm_DataFunGetLibrary(df, &library);
        EXPECT_EQ(KitLibraryRows(library),
                  (std::vector<std::string>{"X.N 6 3 2 2 0", "ELEM.NODE.EL 4 1 1 1 0", "D.N:1 6 3 2 4 0",
                                            "C.N:1 2 1 2 6 0", "Z.N:1 1 1 1 7 0", "PARAMETER.HOL.T 2 1 2 3 0",
                                            "EMPTY.N:1 3 1 3 2 0", "REMESH.L:1 0 0 0 0 0", "LAST.T 1 1 1 1 0"}));
        // The integer attribute comes back joined with commas.
        EXPECT_EQ(KitDatasetAttributes(dataset(0)),
                  (std::map<std::string, std::string>{{"Contents", "Position"}, {"Ids", "7,8,900000"}}));
        double scale[2] = {};
        // The arguments are dataset 1 (ELEM.NODE.EL) and attribute 0 (Scale, two doubles). Later
        // calls read dataset 2's float Factor and its Wide attribute of three 16-bit units, whose
        // last unit is 0.
        vdm_DataFunGetAttValue(df, 1, 0, scale);
        EXPECT_EQ(scale[0], 2.5);
        EXPECT_EQ(scale[1], -1e300);
        float factor = 0.f;
        vdm_DataFunGetAttValue(df, 2, 0, &factor);
        EXPECT_EQ(factor, 1.5f);
        std::uint16_t wide[3] = {};
        vdm_DataFunGetAttValue(df, 2, 1, wide);
        EXPECT_EQ(wide[0], 0x41);
        EXPECT_EQ(wide[1], 0x1234);
        EXPECT_EQ(wide[2], 0);
        char name[VDM_ATTRIBUTE_NAME];
        int length = 0, type = 0;
        vdm_DataFunInqAttribute(df, 2, 1, name, &length, &type);
        EXPECT_STREQ(name, "Wide");
        EXPECT_EQ(type, VDM_ATT_WIDE);
        EXPECT_EQ(vdm_DataFunError(df), 0);

        // Values come out in the machine's order, whatever the stream's.
        EXPECT_EQ(ReadValues<float>(df, 0, 6), (std::vector<float>{1.f, 2.f, 3.f, 4.5f, -5.f, 6.f}));
        EXPECT_EQ(ReadValues<std::int32_t>(df, 1, 4), (std::vector<std::int32_t>{1, 2, 1, 0x01020304}));
        EXPECT_EQ(ReadValues<double>(df, 2, 6), (std::vector<double>{0.5, 1.5, -2.25, 1e-300, 7.0, 8.0}));
        EXPECT_EQ(ReadValues<float>(df, 3, 4), (std::vector<float>{1.f, -2.f, 3.f, 4.f}));
        EXPECT_EQ(ReadValues<double>(df, 4, 2), (std::vector<double>{1.25, -2.5}));
        EXPECT_EQ(ReadValues<char>(df, 5, 8), (std::vector<char>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}));
        EXPECT_EQ(ReadValues<float>(df, 6, 3), (std::vector<float>{0.f, 0.f, 0.f}));
        // Mode 1 set to 1 makes reads of datasets without values fill every bit (12 bytes = 3
        // floats). It is reset so later reads get zeros again.
        vdm_DataFunSetMode(df, 1, 1);
        std::vector<float> undefined = ReadValues<float>(df, 6, 3);
        EXPECT_TRUE(AllBitsSet(undefined.data(), 12));
        vdm_DataFunSetMode(df, 1, 0);
        EXPECT_EQ(vdm_DataFunError(df), 0);

        // The values stay in the stream.
        int holder = 0;
        // Item 1 is 2 for a dataset whose values sit in the stream. A dataset written in a new
        // library gives 1 (see WritingAndReadingANewLibrary).
        vdm_DatasetGetInt(dataset(0), 1, &holder);
        EXPECT_EQ(holder, 2);
        const unsigned char* at = static_cast<const unsigned char*>(dataset(0)->userptr);
        // The value pointer lies inside the held copy: values are read in place, not copied out at
        // open.
        EXPECT_TRUE(at >= held.data() && at + 24 <= held.data() + held.size());
        EXPECT_EQ(dataset(6)->userptr, nullptr);

        int n = 0;
        vdm_DataFunGetNumEntities(df, 1, &n);
        EXPECT_EQ(n, 2);
        vdm_DataFunGetNumEntities(df, 4, &n);
        EXPECT_EQ(n, 1);
        int triple[3] = {};
        // q = 0..3 maps type -2, -3, -4, -5 to triples 0..3 of kDates, e.g. type -3 returns
        // kDates[3..5]. Types 1 and -1 give 0 in the first element.
        for (int q = 0; q < 4; ++q) {
            vdm_DataFunGetInteger(df, -2 - q, triple);
            EXPECT_EQ(std::vector<int>(triple, triple + 3), std::vector<int>(kDates + 3 * q, kDates + 3 * q + 3));
        }
        vdm_DataFunGetInteger(df, 1, triple);
        EXPECT_EQ(triple[0], 0);
        vdm_DataFunGetInteger(df, -1, triple);
        EXPECT_EQ(triple[0], 0);
        char last[VDM_DATASET_NAME];
        vdm_DataFunGetString(df, 2, last);
        EXPECT_STREQ(last, "LAST.T");

        // Sub-libraries, two deep, and back.
        vdm_DataFunReadDataset(df, 7, triple);
        expectFailure("vdm_MemLibReadDataset", SYS_ERROR_OPERATION, "datatype= SYS_NODATATYPE");
        // Oper 1 enters dataset 7 as the current library: two datasets, X.N and INNER.L. Oper 2
        // goes up one level (count 2 again, from inside INNER.L), and oper 3 returns straight to
        // the top (count 9).
        vdm_DataFunLibDataset(df, 1, 7);
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(ReadValues<float>(df, 0, 3), (std::vector<float>{10.f, 11.f, 12.f}));
        vdm_DataFunGetNumEntities(df, 1, &n);
        EXPECT_EQ(n, 1);
        vdm_DataFunLibDataset(df, 1, 1);
        EXPECT_EQ(ReadValues<std::int32_t>(df, 0, 2), (std::vector<std::int32_t>{42, -43}));
        vdm_DataFunLibDataset(df, 2, -1);
        EXPECT_EQ(count(), 2);
        vdm_DataFunLibDataset(df, 1, 1);
        vdm_DataFunLibDataset(df, 3, -1);
        EXPECT_EQ(count(), 9);
        vdm_DataFunLibDataset(df, 2, -1); // at the top: nothing
        EXPECT_EQ(count(), 9);
        EXPECT_EQ(vdm_DataFunError(df), 0);
        expectNoReport();

        vdm_DataFunClose(df);
        EXPECT_EQ(vdm_DataFunError(df), 0);
        // Closing resets opentype to 0.
        EXPECT_EQ(lib->opentype, 0);
    }
}

TEST_F(KitMemLibTest, AStreamWithoutTheMagicIsRefused)
{
    std::vector<unsigned char> bytes = Stream(SampleLibrary(), false);
    // Flipping one bit of the first byte breaks the magic, so the open fails before any dataset is
    // built and root stays null.
    bytes[0] ^= 0x01;
    EXPECT_EQ(open(bytes), SYS_ERROR_OPERATION);
    expectReport("vdm_MemLibOpen", SYS_ERROR_OPERATION, "Data not from MemLibStreamSave");
    EXPECT_EQ(lib->opentype, 0);
    EXPECT_EQ(lib->root, nullptr);
    // Nothing or too little to hold the magic.
    EXPECT_EQ(open(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 3)), SYS_ERROR_OPERATION);
    expectReport("vdm_MemLibOpen", SYS_ERROR_OPERATION, "Data not from MemLibStreamSave");
    vdm_DataFunOpen(df, 0, nullptr, VDM_LIBRARY_MEMORY);
    expectFailure("vdm_MemLibOpen", SYS_ERROR_OPERATION, "Data not from MemLibStreamSave");
    // The library opens afterwards as if nothing had happened.
    EXPECT_EQ(open(Stream(SampleLibrary(), true)), 0);
    EXPECT_EQ(count(), 9);
}

TEST_F(KitMemLibTest, EveryTruncationFailsCleanly)
{
    for (const bool reversed : {false, true}) {
        const std::vector<unsigned char> bytes = Stream(SampleLibrary(), reversed);
        const std::size_t before = liveBlocks();
        // Every prefix from 4 bytes up to one byte short must fail with a format error (the magic
        // check passes at 4 bytes), leave one report and no extra live blocks. A leak or partial
        // load on any prefix breaks the loop's checks.
        for (std::size_t n = 4; n < bytes.size(); ++n) {
            SCOPED_TRACE(n);
            const int code = open(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
            EXPECT_EQ(code, SYS_ERROR_FORMAT);
            EXPECT_EQ(reports().size(), 1u);
            clearReports();
            EXPECT_EQ(lib->opentype, 0);
            EXPECT_EQ(liveBlocks(), before);
        }
        // The full stream still opens. It is closed so the next byte order starts from a closed
        // library.
        EXPECT_EQ(open(bytes), 0);
        vdm_DataFunClose(df);
    }
}

// Streams whose counts, lengths and types do not hold what they say.
TEST_F(KitMemLibTest, HostileStreamsAreRefused)
{
    // change edits the sample tree before serialising, and patch edits the bytes after. Either may
    // be null. name, code and detail are the single expected report.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<MemDs>&)> change;
        std::function<void(std::vector<unsigned char>&)> patch;
        const char* name;
        int code;
        const char* detail;
    };
    // Writes in machine order, so patches are only applied to streams written with reversed=false.
    auto setInt = [](std::vector<unsigned char>& b, std::size_t at, std::int32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    // The dataset count sits at VDM_MEMLIB_HEADER (patched by the first two cases), and the first
    // record's size follows it.
    const std::size_t firstRecord = VDM_MEMLIB_HEADER + 4; // the first dataset's record size
    const std::vector<Case> cases = {
        {"dataset count beyond the stream", nullptr,
         [&](std::vector<unsigned char>& b) { setInt(b, VDM_MEMLIB_HEADER, 0x7FFFFFFF); }, "vdm_MemLibOpen",
         SYS_ERROR_FORMAT, "Dataset count, offset= 56"},
        {"negative dataset count", nullptr, [&](std::vector<unsigned char>& b) { setInt(b, VDM_MEMLIB_HEADER, -1); },
         "vdm_MemLibOpen", SYS_ERROR_FORMAT, "Dataset count, offset= 56"},
        {"record size beyond the stream", nullptr,
         [&](std::vector<unsigned char>& b) { setInt(b, firstRecord, 1 << 30); }, "vdm_MemLibOpen",
         SYS_ERROR_FORMAT, "Dataset record size, offset= 60"},
        {"record shorter than its fields", nullptr, [&](std::vector<unsigned char>& b) { setInt(b, firstRecord, 10); },
         "vdm_DatasetLoad", SYS_ERROR_FORMAT, "Dataset record truncated"},
        {"values beyond the stream",
         [](std::vector<MemDs>& r) {
             // A million floats claimed but only one short dataset written, so the claimed values
             // run past the end of the stream.
             r[0].length = 1000000;
             r.resize(1);
         },
         nullptr, "vdm_MemLibOpen", SYS_ERROR_FORMAT, "Dataset values truncated, offset= 190"},
        {"negative length",
         [](std::vector<MemDs>& r) { r[0].length = -6; }, nullptr, "vdm_MemLibOpen", SYS_ERROR_FORMAT,
         "Dataset length, offset= 64"},
        {"a length whose bytes overflow",
         [](std::vector<MemDs>& r) {
             // Times 4 bytes per float this exceeds INT64_MAX. Without values the writer emits
             // none, so only the length check can reject it.
             r[0].length = INT64_MAX / 4 + 1;
             r[0].present = false;
         },
         nullptr, "vdm_MemLibOpen", SYS_ERROR_FORMAT, "Dataset length, offset= 64"},
        {"data type 5 has no width", [](std::vector<MemDs>& r) { r[0].datatype = 5; }, nullptr, "vdm_MemLibOpen",
         SYS_ERROR_FORMAT, "datatype= 5, offset= 64"},
        {"data type 14 has no width", [](std::vector<MemDs>& r) { r[0].datatype = 14; }, nullptr, "vdm_MemLibOpen",
         SYS_ERROR_FORMAT, "datatype= 14, offset= 64"},
        {"data type 9", [](std::vector<MemDs>& r) { r[0].datatype = 9; }, nullptr, "vdm_DatasetDef", SYS_ERROR_ENUM,
         "type= 9"},
        {"zero length values", [](std::vector<MemDs>& r) { r[0].length = 0; }, nullptr, "vdm_LibraryAddDataset",
         SYS_ERROR_OPERATION, "Zero length dataset"},
        {"attribute count beyond the stream", nullptr,
         [&](std::vector<unsigned char>& b) {
             std::int32_t size = 0;
             std::memcpy(&size, b.data() + firstRecord, 4);
             // Reads the first record's size and writes past that record, where its attribute
             // count sits, a count far larger than the bytes that follow.
             setInt(b, firstRecord + 4 + static_cast<std::size_t>(size), 0x10000000);
         },
         "vdm_MemLibOpen", SYS_ERROR_FORMAT, "Attribute count, offset= 96"},
        {"attribute value larger than an attribute holds",
         [](std::vector<MemDs>& r) { r[0].atts[0].value.resize(300, 'x'); }, nullptr, "vdm_AttributeLoad",
         SYS_ERROR_FORMAT, "Attribute value size"},
    };
    // Each case starts from a fresh sample, and a refused stream must leave opentype at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MemDs> root = SampleLibrary();
        if (c.change)
            c.change(root);
        std::vector<unsigned char> bytes = Stream(root, false);
        if (c.patch)
            c.patch(bytes);
        EXPECT_EQ(open(bytes), c.code);
        expectReport(c.name, c.code, c.detail);
        EXPECT_EQ(lib->opentype, 0);
    }
}

TEST_F(KitMemLibTest, SubLibrariesNestAtMostTheLimit)
{
    // Wraps one integer dataset, whose value is `depth`, in `depth` layers of sub-libraries named
    // L.L.
    auto nested = [](int depth) {
        std::vector<MemDs> level = {MemValues("D.N:1", 1, 1, SYS_INTEGER, std::vector<std::int32_t>{depth})};
        for (int d = 0; d < depth; ++d) {
            MemDs holder = MemLibrary("L.L", std::move(level));
            level.clear();
            level.push_back(std::move(holder));
        }
        return level;
    };
    // Exactly the limit opens. Entering dataset 0 once per layer reaches the innermost value, and
    // lib->depth then equals the limit.
    EXPECT_EQ(open(Stream(nested(VDM_MEMLIB_MAXDEPTH), true)), 0);
    for (int d = 0; d < VDM_MEMLIB_MAXDEPTH; ++d)
        vdm_DataFunLibDataset(df, 1, 0);
    EXPECT_EQ(ReadValues<std::int32_t>(df, 0, 1)[0], VDM_MEMLIB_MAXDEPTH);
    EXPECT_EQ(lib->depth, VDM_MEMLIB_MAXDEPTH);
    vdm_DataFunClose(df);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();

    // One layer more is refused as a format error. rfind(..., 0) == 0 checks that the detail
    // starts with the message.
    EXPECT_EQ(open(Stream(nested(VDM_MEMLIB_MAXDEPTH + 1), false)), SYS_ERROR_FORMAT);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail.rfind("Sub-libraries nested too deep", 0), 0u);
    clearReports();
}

TEST_F(KitMemLibTest, WritingAndReadingANewLibrary)
{
    // Before any open, writing and defining fail, and the index output is left at -1.
    vdm_DataFunWriteDataset(df, 0, nullptr);
    expectFailure("vdm_MemLibWriteDataset", SYS_ERROR_OPERATION, "File not open");
    int index = -1;
    vdm_DataFunDefDataset(df, "X.N", 6, 3, 2, SYS_FLOAT, &index);
    expectFailure("vdm_MemLibDefDataset", SYS_ERROR_OPERATION, "File not open");
    EXPECT_EQ(index, -1);

    openNew();
    int status = 0, today[3] = {}, now[3] = {}, created[3] = {};
    vsy_DateGet(&status, &today[0], &today[1], &today[2]);
    // Types -2 and -4 of a new library both hold today's date, as returned by vsy_DateGet.
    vdm_DataFunGetInteger(df, -2, created);
    EXPECT_EQ(std::vector<int>(created, created + 3), std::vector<int>(today, today + 3));
    vdm_DataFunGetInteger(df, -4, now);
    EXPECT_EQ(std::vector<int>(now, now + 3), std::vector<int>(today, today + 3));
    EXPECT_EQ(count(), 0);

    vdm_DataFunWriteDataset(df, 0, nullptr);
    expectFailure("vdm_MemLibWriteDataset", SYS_ERROR_OPERATION, "Dataset= 0 does not exist");

    // Every definition dates the library's modification.
    std::memset(lib->mdate, 0, sizeof lib->mdate);
    vdm_DataFunDefDataset(df, "X.N", 6, 3, 2, SYS_FLOAT, &index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(std::vector<int>(lib->mdate, lib->mdate + 3), std::vector<int>(today, today + 3));
    const float first[6] = {1, 2, 3, 4, 5, 6};
    vdm_DataFunWriteDataset(df, 0, first);
    EXPECT_EQ(ReadValues<float>(df, 0, 6), std::vector<float>(first, first + 6));
    // A second write replaces the values (the first copy is freed: no block is left over).
    const float second[6] = {-1, -2, -3, -4, -5, -6};
    // A second write replaces the first values, and the read shows only the second set.
    vdm_DataFunWriteDataset(df, 0, second);
    EXPECT_EQ(ReadValues<float>(df, 0, 6), std::vector<float>(second, second + 6));
    int holder = 0;
    vdm_DatasetGetInt(dataset(0), 1, &holder);
    EXPECT_EQ(holder, 1);
    int n = 0;
    vdm_DataFunGetNumEntities(df, 1, &n);
    EXPECT_EQ(n, 2);
    vdm_DataFunGetNumEntities(df, 4, &n);
    EXPECT_EQ(n, 0);

    // Defined but never written: zeros, or all bits set with mode 1.
    vdm_DataFunDefDataset(df, "Z.N:1", 2, 1, 2, SYS_DOUBLECOMPLEX, &index);
    EXPECT_EQ(index, 1);
    std::vector<double> values = ReadValues<double>(df, 1, 4);
    EXPECT_EQ(values, std::vector<double>(4, 0.0));
    vdm_DataFunSetMode(df, 1, 7);
    values = ReadValues<double>(df, 1, 4);
    EXPECT_TRUE(AllBitsSet(values.data(), 32));

    // Attributes.
    int att = -1;
    // Length 9 holds "Position" and its terminating zero.
    vdm_DataFunDefAttribute(df, 0, "Contents", 9, VDM_ATT_TEXT, &att);
    EXPECT_EQ(att, 0);
    vdm_DataFunSetAttVal(df, 0, 0, "Position");
    char text[VDM_ATTRIBUTE_VALUE] = {};
    vdm_DataFunGetAttValue(df, 0, 0, text);
    EXPECT_STREQ(text, "Position");
    vdm_DataFunDefAttribute(df, 5, "Contents", 9, VDM_ATT_TEXT, &att);
    expectFailure("vdm_MemLibDefAttribute", SYS_ERROR_OPERATION, "Dataset= 5 does not exist");
    vdm_DataFunSetAttVal(df, 0, 3, "x");
    expectFailure("vdm_MemLibSetAttVal", SYS_ERROR_OPERATION, "Attribute= 3 does not exist");

    // A sub-library: defined, filled inside, and never overwritten by values.
    vdm_DataFunDefDataset(df, "SUB.L", 0, 0, 0, SYS_NODATATYPE, &index);
    EXPECT_EQ(index, 2);
    vdm_DataFunLibDataset(df, 1, 2);
    vdm_DataFunDefDataset(df, "S.EL:1", 2, 2, 1, SYS_INTEGER, &index);
    EXPECT_EQ(index, 0);
    const std::int32_t ints[2] = {5, 6};
    vdm_DataFunWriteDataset(df, 0, ints);
    vdm_DataFunLibDataset(df, 3, -1);
    vdm_DataFunWriteDataset(df, 2, first);
    expectFailure("vdm_MemLibWriteDataset", SYS_ERROR_OPERATION, "datatype= SYS_NODATATYPE");
    vdm_DataFunLibDataset(df, 1, 2);
    EXPECT_EQ(ReadValues<std::int32_t>(df, 0, 2), (std::vector<std::int32_t>{5, 6}));
    vdm_DataFunLibDataset(df, 3, -1);

    // Data types without a width here.
    for (int type : {5, 14}) {
        vdm_DataFunDefDataset(df, "W.T", 2, 1, 2, type, &index);
        expectFailure("vdm_MemLibDefDataset", SYS_ERROR_ENUM, ("datatype= " + std::to_string(type)).c_str());
    }
    // The refused definitions added nothing: X.N, Z.N:1 and SUB.L remain.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();
    // Close frees the own copies and the sub-library with its values.
    vdm_DataFunClose(df);
    EXPECT_EQ(vdm_DataFunError(df), 0);
}

TEST_F(KitMemLibTest, RefusedArgumentsAndStates)
{
    struct Step
    {
        std::function<void()> call;
        const char* name;
        int code;
        const char* detail;
    };
    int out[3] = {};
    char text[VDM_DATASET_NAME];
    // The descriptor's data points at a temporary empty vector, so it must never be read. Only its
    // name is used, and that open is refused on its type before anything is read.
    vdm_MemLibStream none = Named("none", {});
    // These steps run before any open. Enum errors are checked on the argument before the open
    // state. A read on a closed library reports the index as out of range.
    const std::vector<Step> closed = {
        {[&] { vdm_DataFunSetMode(df, 2, 1); }, "vdm_MemLibSetMode", SYS_ERROR_ENUM, "mode= 2"},
        {[&] { vdm_DataFunSetStatus(df, 4); }, "vdm_MemLibSetStatus", SYS_ERROR_ENUM, "status= 4"},
        {[&] { vdm_DataFunOpen(df, 0, none.name, 1); }, "vdm_MemLibOpen", SYS_ERROR_ENUM, "type= 1"},
        {[&] { vdm_DataFunClose(df); }, "vdm_MemLibClose", SYS_ERROR_OPERATION, "Library not open"},
        {[&] { vdm_DataFunAppend(df, "a.mem", 55); }, "vdm_MemLibAppend", SYS_ERROR_OPERATION, "Library not open"},
        {[&] { vdm_DataFunGetNumDatasets(df, out); }, "vdm_MemLibGetNumDatasets", SYS_ERROR_OPERATION,
         "Library not open"},
        {[&] { vdm_DataFunReadDataset(df, 0, out); }, "vdm_MemLibReadDataset", SYS_ERROR_VALUE, "idst= 0"},
        {[&] { vdm_DataFunGetNumEntities(df, 2, out); }, "vdm_MemLibGetNumEntities", SYS_ERROR_ENUM,
         "entitytype= 2"},
        {[&] { vdm_DataFunGetInteger(df, 2, out); }, "vdm_MemLibGetInteger", SYS_ERROR_ENUM, "type= 2"},
        {[&] { vdm_DataFunGetString(df, 1, text); }, "vdm_MemLibGetString", SYS_ERROR_ENUM, "type= 1"},
        {[&] { vdm_DataFunLibDataset(df, 4, 0); }, "vdm_MemLibLibDataset", SYS_ERROR_ENUM, "oper= 4"},
    };
    // Each step must yield its own code and exactly one report.
    for (const Step& s : closed) {
        SCOPED_TRACE(s.detail);
        s.call();
        expectFailure(s.name, s.code, s.detail);
    }

    ASSERT_EQ(open(Stream(SampleLibrary(), false)), 0);
    // With nine datasets open, index 9 is one past the last. Dataset 0 holds values, not a
    // library. Append is only allowed at the top level.
    const std::vector<Step> open = {
        {[&] { vdm_DataFunOpen(df, 0, stream.name, 55); }, "vdm_MemLibOpen", SYS_ERROR_OPERATION, "Already open"},
        {[&] { vdm_DataFunSetStatus(df, 2); }, "vdm_MemLibSetStatus", SYS_ERROR_OPERATION, "File already open"},
        {[&] { vdm_DataFunReadDataset(df, 9, out); }, "vdm_MemLibReadDataset", SYS_ERROR_VALUE, "idst= 9"},
        {[&] { vdm_DataFunReadDataset(df, -1, out); }, "vdm_MemLibReadDataset", SYS_ERROR_VALUE, "idst= -1"},
        {[&] { vdm_DataFunLibDataset(df, 1, 99); }, "vdm_MemLibLibDataset", SYS_ERROR_VALUE, "idst= 99"},
        {[&] { vdm_DataFunLibDataset(df, 1, 0); }, "vdm_MemLibLibDataset", SYS_ERROR_OPERATION,
         "Dataset is not library"},
        {[&] {
             vdm_DataFunLibDataset(df, 1, 7);
             vdm_DataFunAppend(df, "a.mem", 55);
         },
         "vdm_MemLibAppend", SYS_ERROR_OPERATION, "LibDataset not at top level"},
    };
    for (const Step& s : open) {
        SCOPED_TRACE(s.detail);
        s.call();
        expectFailure(s.name, s.code, s.detail);
    }
    // Refused calls leave the status set by open at 1.
    EXPECT_EQ(lib->status, 1);
}

TEST_F(KitMemLibTest, InstalledSlots)
{
    // Every slot below VDM_DATAFUN_SLOTS is installed except 12, 15, 16 and 33.
    for (int slot = 1; slot < VDM_DATAFUN_SLOTS; ++slot)
        EXPECT_EQ(vdm_DataFunIsSet(df, slot), slot == 12 || slot == 15 || slot == 16 || slot == 33 ? 0 : 1)
            << slot;
    void* owner = nullptr;
    vdm_DataFunGetObj(df, &owner);
    EXPECT_EQ(owner, lib);
    ASSERT_EQ(open(Stream(SampleLibrary(), false)), 0);
    // Starts non-null so the check proves that the call wrote null.
    vis_Connect* object = reinterpret_cast<vis_Connect*>(df);
    vdm_DataFunGetObject(df, &object);
    EXPECT_EQ(object, nullptr);
    int domains = -1;
    vdm_DataFunNumDomains(df, 0, 0, &domains);
    EXPECT_EQ(domains, 0);
    vdm_DataFunSetParams(df, 1, 2, 3, 4);
    // SetParams stores its fourth argument in params[3]. The calls after it must raise no error on
    // an open memory library.
    EXPECT_EQ(lib->params[3], 4);
    vdm_DataFunSetOptions(df, 0x10);
    vdm_DataFunUpdate(df);
    vdm_DataFunOpenGroup(df, "g");
    vdm_DataFunCloseGroup(df);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();
}

// The library appends a further stream (in the other byte order) through the multiplexer.
TEST_F(KitMemLibTest, AppendedStreamsAreReadThroughTheMultiplexer)
{
    ASSERT_EQ(open(Stream(SampleLibrary(), false)), 0);
    std::vector<MemDs> results = {MemValues("S.EL:1", 3, 1, SYS_DOUBLE, std::vector<double>{1.5, 2.5, 3.5})};
    results[0].atts.push_back(MemText("DataType", "Tensor"));
    const std::vector<unsigned char> more = Stream(results, true);
    const vdm_MemLibStream appended = Named("results.mem", more);
    // Mode 1 is set before appending, because the new member takes the library's mode when it is
    // added.
    vdm_DataFunSetMode(df, 1, 1);
    vdm_DataFunAppend(df, appended.name, VDM_PLEX_MEMORY);
    ASSERT_EQ(vdm_DataFunError(df), 0);
    expectNoReport();
    // The library's own datasets stay at nine. The appended one follows at index 9, read from a
    // stream in the other byte order.
    EXPECT_EQ(lib->owncount, 9);
    EXPECT_EQ(count(), 10);
    EXPECT_EQ(KitDatasetAttributes(dataset(9)), (std::map<std::string, std::string>{{"DataType", "Tensor"}}));
    EXPECT_EQ(ReadValues<double>(df, 9, 3), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(ReadValues<float>(df, 0, 6), (std::vector<float>{1.f, 2.f, 3.f, 4.5f, -5.f, 6.f}));
    // The member took the library's mode 1.
    vdm_PlexMember* member = nullptr;
    vsy_ListGet(lib->plex->members, 0, reinterpret_cast<void**>(&member));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(static_cast<vdm_MemLib*>(member->library)->mode1, 1);

    // A stream that cannot be loaded leaves the library as it was.
    std::vector<unsigned char> bad = more;
    // Byte 3 lies inside the magic. The loader's refusal is followed by the append's own report
    // naming the stream, and the dataset count stays at 10.
    bad[3] ^= 0x01;
    const vdm_MemLibStream broken = Named("broken.mem", bad);
    vdm_DataFunAppend(df, broken.name, VDM_PLEX_MEMORY);
    EXPECT_EQ(vdm_DataFunError(df), SYS_ERROR_OPERATION);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].detail, "Data not from MemLibStreamSave");
    EXPECT_EQ(reports()[1].name, "vdm_MemLibAppend");
    EXPECT_EQ(reports()[1].detail, "filename= broken.mem");
    clearReports();
    EXPECT_EQ(count(), 10);
    // A format without a member library.
    vdm_DataFunAppend(df, "x.cgns", VDM_PLEX_CGNS);
    expectFailure("vdm_MemLibAppend", SYS_ERROR_ENUM, "filename= x.cgns");
    EXPECT_EQ(ReadValues<double>(df, 9, 3), (std::vector<double>{1.5, 2.5, 3.5}));
    vdm_DataFunClose(df);
    // Closing ends the multiplexer and clears lib->plex.
    EXPECT_EQ(lib->plex, nullptr);
}

// A format library (the test library) takes a memory library's datasets through the
// multiplexer; the memory library is the member of format 55 without a registration.
TEST_F(KitMemLibTest, TheMultiplexerAppendsAMemoryLibraryToAFormatLibrary)
{
    // The memory format is registered before this test touches the registry.
    ASSERT_TRUE(vdm_PlexIsRegistered(VDM_PLEX_MEMORY));
    KitTestLib* test = KitTestLibBegin();
    test->build = [](KitTestLib* l) {
        const float x[3] = {0, 1, 2};
        KitTestLibPublish(l, "X.N", 3, 1, SYS_FLOAT, x);
    };
    vdm_DataFun* tdf = vdm_DataFunBegin();
    KitTestLibDataFun(test, tdf);
    vdm_DataFunOpen(tdf, 0, "model.test", 99);
    ASSERT_EQ(vdm_DataFunError(tdf), 0);

    const std::vector<unsigned char> bytes = Stream(SampleLibrary(), true);
    const vdm_MemLibStream memory = Named("sample.mem", bytes);
    vdm_Plex* plex = vdm_PlexBegin();
    // Offsetting by the test library's slot count places the appended datasets after its one
    // dataset: 1 + 9 slots gives 10.
    vdm_PlexSetOffset(plex, test->library->numslots);
    vdm_PlexAppend(plex, nullptr, test->library, memory.name, VDM_PLEX_MEMORY);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    expectNoReport();
    EXPECT_EQ(test->library->numslots, 10);
    std::vector<double> d(6);
    // Slot 1 + 2 is the sample's D.N:1. Slot 1 + 7 is the sub-library, read with the memory
    // library's own refusal.
    vdm_PlexReadDataset(plex, 1 + 2, d.data());
    EXPECT_EQ(d, (std::vector<double>{0.5, 1.5, -2.25, 1e-300, 7.0, 8.0}));
    // The sub-library dataset came over as a description without values.
    vdm_PlexReadDataset(plex, 1 + 7, d.data());
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_OPERATION);
    expectReport("vdm_MemLibReadDataset", SYS_ERROR_OPERATION, "datatype= SYS_NODATATYPE");
    vdm_PlexEnd(plex);

    // A registered format replaces the memory library; removing it brings it back.
    vdm_PlexFormat other = {};
    other.begin = []() -> void* { return KitTestLibBegin(); };
    other.install = [](void* l, vdm_DataFun* f) { KitTestLibDataFun(static_cast<KitTestLib*>(l), f); };
    other.end = [](void* l) { KitTestLibEnd(static_cast<KitTestLib*>(l)); };
    // Registering a format for the memory slot and then removing it with nullptr leaves the memory
    // format registered.
    vdm_PlexRegister(VDM_PLEX_MEMORY, &other);
    vdm_PlexRegister(VDM_PLEX_MEMORY, nullptr);
    EXPECT_TRUE(vdm_PlexIsRegistered(VDM_PLEX_MEMORY));

    vdm_DataFunClose(tdf);
    vdm_DataFunEnd(tdf);
    KitTestLibEnd(test);
}

TEST_F(KitMemLibTest, AllocationFailuresLeaveNothingBehind)
{
    // Failing the first allocation makes vdm_MemLibBegin return null with one memory report.
    failAllocation(1);
    EXPECT_EQ(vdm_MemLibBegin(), nullptr);
    expectReport("MemLib", SYS_ERROR_MEMORY, "Creation Failure");

    const std::vector<unsigned char> bytes = Stream(SampleLibrary(), true);
    const vdm_MemLibStream s = Named("sample.mem", bytes);
    // The script opens, enters a sub-library, defines and writes, returns, and appends. It guards
    // each step on the previous one succeeding, so an allocation failure at any point ends the
    // script early; cleanup runs every time.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_MemLib* l = vdm_MemLibBegin();
        vdm_DataFun* f = vdm_DataFunBegin();
        if (l && f) {
            vdm_MemLibDataFun(l, f);
            vdm_DataFunOpen(f, 0, s.name, VDM_LIBRARY_MEMORY);
            if (vdm_DataFunError(f) == 0) {
                vdm_DataFunLibDataset(f, 1, 7);
                int index = 0;
                vdm_DataFunDefDataset(f, "N.N", 2, 1, 2, SYS_INTEGER, &index);
                const std::int32_t v[2] = {1, 2};
                vdm_DataFunWriteDataset(f, index, v);
                vdm_DataFunLibDataset(f, 3, 0);
                vdm_DataFunAppend(f, s.name, VDM_PLEX_MEMORY);
            }
            vdm_DataFunError(f);
        }
        vdm_DataFunEnd(f);
        vdm_MemLibEnd(l);
        clearReports();
    }));
}

} // namespace

} // namespace mem_lib_test
