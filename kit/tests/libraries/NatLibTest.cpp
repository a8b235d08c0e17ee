/*
 * Exercises the native dataset library through its data-function interface: files are written,
 * read back, updated, grown past their table size, appended to other libraries and opened under
 * allocation failure, and their bytes are also checked directly with NatAt against the expected
 * layout. WriteSample and ExpectSample form a pair, so a change to the sample model must be made
 * in both. Each test works in a directory of its own made in SetUp, and most finish by checking
 * the reports left behind with expectReport, expectNoReport or clearReports. Failing calls are
 * checked twice: once by the error code left on the data function, and once by the function name,
 * code and detail of the report.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/libraries/vdm_DiskLoc.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/libraries/vdm_NatLibio.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_System.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/libraries/NatLibTestSupport.h"

namespace nat_lib_test {

namespace {

// Fixture giving each test a directory of its own, so files of one test never collide with
// another's.
class NatLibTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // The directory is named after the running test, so SetUp must run before file() is used.
        dir = KitTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

// Every attribute of a dataset as "name type length: values", doubles and wide units included.
std::vector<std::string> Attributes(vdm_Dataset* dataset)
{
    // Builds one row per attribute: its name, type code and length, then its values, each decoded
    // by type from the 256-byte value buffer at a stride of 4, 8 or 2 bytes.
    std::vector<std::string> out;
    for (int a = 0; a < dataset->numatt; ++a) {
        vdm_Attribute* at = nullptr;
        vdm_DatasetGetAttribute(dataset, a, &at);
        char name[VDM_ATTRIBUTE_NAME];
        int length = 0, type = 0;
        vdm_AttributeInq(at, name, &length, &type);
        // Zero-filled so that a text value shorter than the buffer still ends in a terminator when
        // it is printed as a C string.
        unsigned char value[VDM_ATTRIBUTE_VALUE] = {};
        vdm_AttributeGetValue(at, value);
        std::string row = std::string(name) + " " + std::to_string(type) + " " + std::to_string(length) + ":";
        // Text is skipped here and appended whole below; any type that is not integer, float or
        // double is read as two-byte units, which is how the wide attribute prints "65 8364 0".
        for (int v = 0; v < length && type != VDM_ATT_TEXT; ++v) {
            if (type == VDM_ATT_INTEGER)
                row += " " + std::to_string(NatAt<int>(std::string(value, value + 256), 4 * v));
            else if (type == VDM_ATT_FLOAT)
                row += " " + std::to_string(NatAt<float>(std::string(value, value + 256), 4 * v));
            else if (type == VDM_ATT_DOUBLE)
                row += " " + std::to_string(NatAt<double>(std::string(value, value + 256), 8 * v));
            else
                row += " " + std::to_string(NatAt<std::uint16_t>(std::string(value, value + 256), 2 * v));
        }
        if (type == VDM_ATT_TEXT)
            row += " " + std::string(reinterpret_cast<char*>(value));
        out.push_back(row);
    }
    return out;
}

std::vector<unsigned char> ReadValues(vdm_DataFun* df, int index, std::size_t bytes)
{
    // The caller gives the byte count (values times element size, such as 12 floats giving 48).
    // The read error is not checked here; callers check vdm_DataFunError themselves where it
    // matters.
    std::vector<unsigned char> values(bytes);
    vdm_DataFunReadDataset(df, index, values.data());
    return values;
}

// Raw bytes of the values in the machine's order, to compare with what a dataset read returns.
template <typename T> std::vector<unsigned char> Bytes(const std::vector<T>& values)
{
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    return std::vector<unsigned char>(p, p + values.size() * sizeof(T));
}

const std::vector<float> kCoordinates = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
const std::vector<int> kConnect = {1, 2, 3, 4, 1, 3, 4, 2};
// Extreme magnitudes and a negative zero, so that a byte-for-byte round trip shows doubles are
// stored unconverted.
const std::vector<double> kDisplacements = {0.5, -1.25, 3e-300, 7, 1e300, -0.0};
const std::vector<float> kComplex = {1, -1, 2.5f, 0.25f};
// Sixteen characters, read as four four-byte Hollerith values; the terminator is not part of the
// dataset.
const char kText[] = "ABCDEFGHIJKLMNOP";
const std::vector<int> kInts = {1, -2, 3};
const std::vector<float> kFloats = {1.5f};
const std::vector<double> kDoubles = {2.25, -1};
// The last unit is zero, so a trailing zero unit must survive storage.
const std::vector<std::uint16_t> kWide = {0x41, 0x20AC, 0};

// The model a test writes: six datasets of every kind of value and attribute.
void WriteSample(NatLibHolder& w)
{
    // Each define returns the new dataset's index, which must follow definition order starting at
    // 0. The arguments are the name, the value count, the rows, the columns, the type and the
    // data.
    ASSERT_EQ(w.define("X.N", 12, 3, 4, SYS_FLOAT, kCoordinates.data()), 0);
    ASSERT_EQ(w.define("ELEM.NODE.EL", 8, 4, 2, SYS_INTEGER, kConnect.data()), 1);
    ASSERT_EQ(w.define("D.N:1", 6, 3, 2, SYS_DOUBLE, kDisplacements.data()), 2);
    ASSERT_EQ(w.define("PARAMETER.HOL.T", 4, 4, 1, SYS_HOLLERITH, kText), 3);
    ASSERT_EQ(w.define("D.I.N:2", 2, 1, 2, SYS_COMPLEX, kComplex.data()), 4);
    // A dataset with no values and no datatype, carrying only an attribute.
    ASSERT_EQ(w.define("INFO.T", 0, 0, 0, SYS_NODATATYPE), 5);
    // Text length 7 counts "Vector" plus its terminator.
    ASSERT_EQ(w.addAttribute(2, "DataType", 7, VDM_ATT_TEXT, "Vector"), 0);
    ASSERT_EQ(w.addAttribute(2, "Ints", 3, VDM_ATT_INTEGER, kInts.data()), 1);
    ASSERT_EQ(w.addAttribute(2, "Floats", 1, VDM_ATT_FLOAT, kFloats.data()), 2);
    ASSERT_EQ(w.addAttribute(2, "Doubles", 2, VDM_ATT_DOUBLE, kDoubles.data()), 3);
    ASSERT_EQ(w.addAttribute(2, "Wide", 3, VDM_ATT_WIDE, kWide.data()), 4);
    ASSERT_EQ(w.addAttribute(5, "Contents", 5, VDM_ATT_TEXT, "Info"), 0);
}

void ExpectSample(NatLibHolder& r)
{
    // The first four columns of each row are the name, the length, the rows and the columns. The
    // fifth is the stored datatype code and the last is the dataset identifier, which is 0
    // throughout since native files keep none.
    ASSERT_EQ(r.count(), 6);
    EXPECT_EQ(KitLibraryRows(r.library()),
              (std::vector<std::string>{"X.N 12 3 4 2 0", "ELEM.NODE.EL 8 4 2 1 0", "D.N:1 6 3 2 4 0",
                                        "PARAMETER.HOL.T 4 4 1 3 0", "D.I.N:2 2 1 2 6 0", "INFO.T 0 0 0 0 0"}));
    // Byte counts follow from the values: 12 floats take 48 bytes, 8 ints 32, 6 doubles 48, 4
    // Hollerith words 16, and 2 complex values, each a pair of floats, 16. INFO.T has no data and
    // is not read.
    EXPECT_EQ(ReadValues(r.df, 0, 48), Bytes(kCoordinates));
    EXPECT_EQ(ReadValues(r.df, 1, 32), Bytes(kConnect));
    EXPECT_EQ(ReadValues(r.df, 2, 48), Bytes(kDisplacements));
    EXPECT_EQ(ReadValues(r.df, 3, 16), std::vector<unsigned char>(kText, kText + 16));
    EXPECT_EQ(ReadValues(r.df, 4, 16), Bytes(kComplex));
    EXPECT_EQ(vdm_DataFunError(r.df), 0);
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(r.library(), 2, &d);
    EXPECT_EQ(Attributes(d), (std::vector<std::string>{"DataType 3 7: Vector", "Ints 1 3: 1 -2 3",
                                                       "Floats 2 1: 1.500000", "Doubles 4 2: 2.250000 -1.000000",
                                                       "Wide 13 3: 65 8364 0"}));
    vdm_LibraryGetDataset(r.library(), 5, &d);
    EXPECT_EQ(Attributes(d), (std::vector<std::string>{"Contents 3 5: Info"}));
}

TEST_F(NatLibTest, AWrittenFileReadsBackWithItsDatasetsAttributesValuesAndBaseRecord)
{
    const std::string path = file("model.vdm");
    // Today's date is taken before writing, so the creation date in base words 8 to 10 can be
    // compared with it.
    int day = 0, status = 0, month = 0, year = 0;
    vsy_DateGet(&status, &day, &month, &year);
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        WriteSample(w);
        ASSERT_EQ(w.close(), 0);
    }
    // Writing and closing must leave no report.
    expectNoReport();

    // The file, read independently: header, base record words 0 to 99, the tables' blocks.
    const std::string bytes = NatReadFile(path);
    // The header starts with the magic, and its int64 at byte 20 holds the whole file size.
    EXPECT_EQ(NatAt<std::int32_t>(bytes, 0), 32411);
    EXPECT_EQ(NatAt<std::int64_t>(bytes, 20), static_cast<std::int64_t>(bytes.size()));
    // The base record begins right after the 28-byte header, in 8-byte words.
    const auto word = [&](int w) { return NatAt<std::int64_t>(bytes, 28 + 8 * w); };
    EXPECT_EQ(word(0), 5);
    EXPECT_EQ(word(1), 1);
    EXPECT_EQ(word(2), 6);
    // The offset table's block follows the base block: 28 + 100 words × 8 + a 16-byte trailer =
    // 844.
    EXPECT_EQ(word(3), 28 + 816);
    // A table holds 4096 eight-byte entries plus its trailer, 32784 bytes, and the size table
    // follows the offset table at 844 + 32784 = 33628.
    EXPECT_EQ(word(4), 4096 * 8 + 16);
    EXPECT_EQ(word(5), 28 + 816 + 4096 * 8 + 16);
    EXPECT_EQ(word(6), 4096 * 8 + 16);
    EXPECT_EQ(word(7), 447);
    EXPECT_EQ(word(8), day);
    EXPECT_EQ(word(9), month);
    EXPECT_EQ(word(10), year);
    // The time words allow a seconds value of up to 60, minutes below 60 and hours below 24.
    EXPECT_TRUE(word(11) >= 0 && word(11) <= 60 && word(12) >= 0 && word(12) < 60 && word(13) >= 0 && word(13) < 24);
    for (int w = 14; w < 20; ++w)
        EXPECT_EQ(word(w), word(w - 6)) << w;
    for (int w = 20; w < 100; ++w)
        EXPECT_EQ(word(w), 0) << w;
    // The base block's trailer starts with zero, meaning there is no next block in its chain.
    EXPECT_EQ(NatAt<std::int64_t>(bytes, 28 + 800), 0); // the base block's trailer
    // Dataset 0's information record: data length, name and counts at their places.
    const std::int64_t record0 = NatAt<std::int64_t>(bytes, static_cast<std::size_t>(word(3)));
    EXPECT_EQ(NatAt<std::int64_t>(bytes, static_cast<std::size_t>(record0)), 48);
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(record0 + 24), 4), std::string("X.N\0", 4));
    EXPECT_EQ(NatAt<std::int64_t>(bytes, static_cast<std::size_t>(record0 + 24 + 256)), 12);
    EXPECT_EQ(NatAt<std::int64_t>(bytes, static_cast<std::size_t>(record0 + 24 + 256 + 32)), 0); // attributes

    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    ExpectSample(r);
    int values[3] = {};
    // Type -1 gives base word 7.
    vdm_DataFunGetInteger(r.df, -1, values);
    EXPECT_EQ(values[0], 447);
    for (int type = -2; type >= -5; --type) {
        vdm_DataFunGetInteger(r.df, type, values);
        // Each negative type from -2 to -5 maps to three base words starting at 8 + 3 × (-type -
        // 2): -2 gives words 8 to 10 and -5 gives words 17 to 19.
        const int first = 8 + 3 * (-type - 2);
        EXPECT_EQ(std::vector<int>(values, values + 3),
                  (std::vector<int>{int(word(first)), int(word(first + 1)), int(word(first + 2))}));
    }
    vdm_DataFunGetInteger(r.df, 1, values);
    EXPECT_EQ(values[0], 2);
    char text[256];
    vdm_DataFunGetString(r.df, 2, text);
    EXPECT_STREQ(text, "INFO.T");
    int n = 0;
    // Entity counts come from the connectivity dataset, which has two elements of four nodes each.
    vdm_DataFunGetNumEntities(r.df, 1, &n);
    EXPECT_EQ(n, 4);
    vdm_DataFunGetNumEntities(r.df, 4, &n);
    EXPECT_EQ(n, 2);
    // Reading only: every write is refused.
    const float one = 1;
    vdm_DataFunWriteDataset(r.df, 0, &one);
    EXPECT_EQ(vdm_DataFunError(r.df), SYS_ERROR_OPERATION);
    expectReport("vdm_NatLibWriteDataset", SYS_ERROR_OPERATION, "Write operation not permitted");
    ASSERT_EQ(r.close(), 0);
    // Closing a library opened for reading must leave the file byte-identical, even after a
    // refused write.
    EXPECT_EQ(NatReadFile(path), bytes);
}

TEST_F(NatLibTest, UpdateWritesOnlyWhatChangedAndKeepsTheCreationDate)
{
    const std::string path = file("update.vdm");
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        WriteSample(w);
        // Update flushes everything written so far and clears the dirty flag. A second update with
        // nothing changed must rewrite nothing, so the file's bytes stay the same.
        vdm_DataFunUpdate(w.df);
        ASSERT_EQ(vdm_DataFunError(w.df), 0);
        EXPECT_EQ(w.lib->dirty, 0);
        const std::string first = NatReadFile(path);
        vdm_DataFunUpdate(w.df); // nothing changed: the same bytes
        EXPECT_EQ(NatReadFile(path), first);
    }
    const std::string written = NatReadFile(path);
    std::string stamped = written;
    // Rewrites base words 8 to 19 with older values: words where w % 3 == 1 get 2001 and the rest
    // get 4, so each date triple reads 4, 4, 2001.
    for (int w = 8; w < 20; ++w) { // an older creation date
        const std::int64_t v = w % 3 == 1 ? 2001 : 4;
        std::memcpy(&stamped[28 + 8 * w], &v, 8);
    }
    NatWriteFile(path, stamped);
    {
        NatLibHolder u;
        ASSERT_EQ(u.open(path, VDM_NATLIB_UPDATE), 0);
        ExpectSample(u);
        // Dataset 1's record position before the update, used below to show the record was not
        // moved.
        const std::int64_t record1 = u.lib->offsets[1];
        const std::vector<int> changed = {9, 8, 7, 6, 5, 4, 3, 2};
        // The same length as before, so only the values change and the information record can stay
        // in place.
        vdm_DataFunWriteDataset(u.df, 1, changed.data());
        ASSERT_EQ(u.addAttribute(0, "Contents", 9, VDM_ATT_TEXT, "Position"), 0);
        const std::vector<float> s = {1, 2, 3};
        ASSERT_EQ(u.define("S.EL:1", 3, 3, 1, SYS_FLOAT, s.data()), 6);
        ASSERT_EQ(u.close(), 0);
        // Dataset 1's record stayed where it was: its information did not change.
        NatLibHolder r;
        ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
        EXPECT_EQ(r.lib->offsets[1], record1);
        EXPECT_EQ(r.count(), 7);
        EXPECT_EQ(ReadValues(r.df, 1, 32), Bytes(changed));
        EXPECT_EQ(ReadValues(r.df, 6, 12), Bytes(s));
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(r.library(), 0, &d);
        EXPECT_EQ(Attributes(d), (std::vector<std::string>{"Contents 3 9: Position"}));
        int date[3] = {};
        vdm_DataFunGetInteger(r.df, -2, date);
        // Both date triples (-2 and -4) still read the stamped values after the update; neither
        // was replaced by today's date.
        EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{4, 4, 2001}));
        vdm_DataFunGetInteger(r.df, -4, date);
        EXPECT_EQ(std::vector<int>(date, date + 3), (std::vector<int>{4, 4, 2001}));
    }
}

TEST_F(NatLibTest, The4097thDatasetGrowsBothTablesTo8192Entries)
{
    const std::string path = file("many.vdm");
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        for (int d = 0; d < 4097; ++d) {
            // Capacity is checked before each define: it is still 4096 when the 4097th define (d =
            // 4096) starts and 8192 once that define has run.
            EXPECT_EQ(w.lib->capacity, d <= 4096 ? 4096 : 8192);
            const int value = 3 * d;
            ASSERT_EQ(w.define(("D.N:" + std::to_string(d + 1)).c_str(), 1, 1, 1, SYS_INTEGER, &value), d);
        }
        EXPECT_EQ(w.lib->capacity, 8192);
        ASSERT_EQ(w.close(), 0);
    }
    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    ASSERT_EQ(r.count(), 4097);
    EXPECT_EQ(r.lib->capacity, 8192);
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(r.df, 4096, name, &length, &rows, &columns, &type);
    EXPECT_STREQ(name, "D.N:4097");
    EXPECT_EQ(ReadValues(r.df, 4096, 4), Bytes(std::vector<int>{3 * 4096}));
    // Both tables' chains hold 8192 entries now.
    for (const auto& table : {std::make_pair(r.lib->offtaboff, r.lib->offtabsize),
                              std::make_pair(r.lib->siztaboff, r.lib->siztabsize)}) {
        std::vector<unsigned char> all(8192 * 8);
        vdm_NatLibioRead(r.lib->io, 8192 * 8, table.first, table.second, all.data());
        EXPECT_EQ(vsy_ObjectError(r.lib->io), 0);
    }
}

TEST_F(NatLibTest, OperationsRefuseWhatTheyCannotDo)
{
    const std::string path = file("refuse.vdm");
    NatLibHolder l;
    vdm_DataFun* df = l.df;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* name;
        int code;
        const char* detail;
    };
    const float v = 1;
    int index = 0, attindex = 0, n = 0;
    std::int64_t count = 0;
    // Calls made before any file is open, each paired with the error code and the report it must
    // leave.
    const std::vector<Case> closed = {
        {"close", [&] { vdm_DataFunClose(df); }, "vdm_NatLibClose", SYS_ERROR_OPERATION, "Library not open"},
        {"append", [&] { vdm_DataFunAppend(df, "x.vdm", 1); }, "vdm_NatLibAppend", SYS_ERROR_OPERATION,
         "Library not open"},
        {"mode", [&] { vdm_DataFunSetMode(df, 3, 1); }, "vdm_NatLibSetMode", SYS_ERROR_ENUM, "mode= 3"},
        {"status", [&] { vdm_DataFunSetStatus(df, 4); }, "vdm_NatLibSetStatus", SYS_ERROR_ENUM, "status= 4"},
        {"domain", [&] { vdm_DataFunOpen(df, 1, path.c_str(), 1); }, "vdm_NatLibOpen", SYS_ERROR_OPERATION,
         "Multiple domains not supported"},
        {"hdf5", [&] { vdm_DataFunOpen(df, 0, path.c_str(), 54); }, "vdm_NatLibOpen", SYS_ERROR_OPERATION,
         "ZPH_LIBAPI_HDF5 support not compiled"},
        {"type", [&] { vdm_DataFunOpen(df, 0, path.c_str(), 7); }, "vdm_NatLibOpen", SYS_ERROR_ENUM, "type= 7"},
        {"missing", [&] { vdm_DataFunOpen(df, 0, path.c_str(), 1); }, "vdm_NatLibOpen", SYS_ERROR_FILE,
         ("filename= " + path).c_str()},
        {"entities", [&] { vdm_DataFunGetNumEntities(df, 2, &n); }, "vdm_NatLibGetNumEntities", SYS_ERROR_ENUM,
         "entitytype= 2"},
        {"integer", [&] { vdm_DataFunGetInteger(df, 2, &n); }, "vdm_NatLibGetInteger", SYS_ERROR_ENUM, "type= 2"},
        {"string", [&] { vdm_DataFunGetString(df, 1, nullptr); }, "vdm_NatLibGetString", SYS_ERROR_ENUM, "type= 1"},
    };
    const std::string missing = "filename= " + path;
    // The missing-file case is compared with the detail held in missing, which carries the test's
    // own path.
    for (const Case& c : closed) {
        c.call();
        EXPECT_EQ(vdm_DataFunError(df), c.code) << c.what;
        expectReport(c.name, c.code, std::string(c.what) == "missing" ? missing.c_str() : c.detail);
    }

    ASSERT_EQ(l.open(path, VDM_NATLIB_CREATE), 0);
    ASSERT_EQ(l.define("D.N:1", 2, 1, 2, SYS_FLOAT), 0);
    // Calls made with one two-value dataset defined. Dataset indexes 1, 3 and -1 are out of range,
    // attribute 0 does not exist yet, and leaving a sub-library without entering one is refused.
    const std::vector<Case> open = {
        {"open", [&] { vdm_DataFunOpen(df, 0, path.c_str(), 1); }, "vdm_NatLibOpen", SYS_ERROR_OPERATION,
         "Library already open"},
        {"status", [&] { vdm_DataFunSetStatus(df, 1); }, "vdm_NatLibSetStatus", SYS_ERROR_OPERATION, "status= 1"},
        {"connect", [&] { vdm_DataFunSetConnect(df, nullptr); }, "vdm_NatLibSetConnect", SYS_ERROR_OPERATION,
         "Connect previously set"},
        {"zero", [&] { vdm_DataFunDefDataset(df, "D.N:2", 0, 1, 0, SYS_FLOAT, &index); }, "vdm_NatLibDefDataset",
         SYS_ERROR_VALUE, "Zero Dataset length"},
        {"library", [&] { vdm_DataFunDefDataset(df, "REMESH.L:1", 1, 1, 1, SYS_INTEGER, &index); },
         "vdm_NatLibDefDataset", SYS_ERROR_OPERATION, "Library datasets not supported in VDM_NATIVE"},
        {"datatype", [&] { vdm_DataFunDefDataset(df, "D.N:2", 1, 1, 1, 9, &index); }, "vdm_DatasetDef",
         SYS_ERROR_ENUM, "type= 9"},
        {"write", [&] { vdm_DataFunWriteDataset(df, 1, &v); }, "vdm_NatLibWriteDataset", SYS_ERROR_VALUE, "idst= 1"},
        {"read", [&] { vdm_DataFunReadDataset(df, -1, &n); }, "vdm_NatLibReadDataset", SYS_ERROR_VALUE, "idst= -1"},
        {"attribute", [&] { vdm_DataFunDefAttribute(df, 3, "A", 1, 1, &attindex); }, "vdm_NatLibDefAttribute",
         SYS_ERROR_VALUE, "idst= 3"},
        {"attvalue", [&] { vdm_DataFunSetAttVal(df, 0, 0, &n); }, "vdm_NatLibSetAttVal", SYS_ERROR_VALUE,
         "iatt= 0"},
        {"enter", [&] { vdm_DataFunLibDataset(df, 1, 0); }, "vdm_NatLibLibDataset", SYS_ERROR_OPERATION,
         "No library found with idst= 0"},
        {"leave", [&] { vdm_DataFunLibDataset(df, 2, 0); }, "vdm_NatLibLibDataset", SYS_ERROR_OPERATION,
         "NatLibLibdataset PUSH not called"},
        {"oper", [&] { vdm_DataFunLibDataset(df, 9, 0); }, "vdm_NatLibLibDataset", SYS_ERROR_ENUM, "oper= 9"},
        {"columns", [&] { vdm_DataFunReadDatasetCols(df, 0, 1, &n, &n, &count); }, "vdm_NatLibReadDatasetCols",
         SYS_ERROR_OPERATION, "ReadDatasetCols not supported"},
        {"inquire", [&] { vdm_DataFunGetNumAttributes(df, 5, &n); }, "vdm_LibraryGetDataset", SYS_ERROR_VALUE, ""},
    };
    for (const Case& c : open) {
        c.call();
        EXPECT_EQ(vdm_DataFunError(df), c.code) << c.what;
        expectReport(c.name, c.code, c.detail);
    }
    // Returning to the top library is always possible; nothing stays refused.
    vdm_DataFunLibDataset(df, 3, -1);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    // Preset to a non-null dummy so the test shows that GetObject really writes null.
    vis_Connect* object = reinterpret_cast<vis_Connect*>(&n);
    vdm_DataFunGetObject(df, &object);
    EXPECT_EQ(object, nullptr);
    vdm_DataFunNumDomains(df, 0, 0, &n);
    EXPECT_EQ(n, 0);
    // Only slots 12, 15 and 16 are reported as unset; every other listed slot must be set.
    EXPECT_FALSE(vdm_DataFunIsSet(df, 12) || vdm_DataFunIsSet(df, 15) || vdm_DataFunIsSet(df, 16));
    for (int slot : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                     30, 31, 32, 33})
        EXPECT_TRUE(vdm_DataFunIsSet(df, slot)) << slot;
    // Each refused case above consumed its own report, so none may remain.
    expectNoReport();
}

TEST_F(NatLibTest, NodeAndElementCountsComeFromTheConnectivityTheModelOrTheModelIntegers)
{
    const std::string path = file("counts.vdm");
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        const std::vector<int> parameters = {17, 5};
        ASSERT_EQ(w.define("PARAMETER.INT.T", 2, 2, 1, SYS_INTEGER, parameters.data()), 0);
        int n = 0;
        vdm_DataFunGetNumEntities(w.df, 1, &n);
        // The node count is taken from the integers parameter's first value as soon as it is
        // written.
        EXPECT_EQ(n, 17); // taken when written
        ASSERT_EQ(w.define("X.N", 9, 3, 3, SYS_FLOAT), 1);
        ASSERT_EQ(w.close(), 0);
    }
    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    int nodes = 0, elems = 0;
    vdm_DataFunGetNumEntities(r.df, 1, &nodes);
    vdm_DataFunGetNumEntities(r.df, 4, &elems);
    // With no connectivity dataset in the file, nodes and elements come from the parameter's 17
    // and 5 after reopening.
    EXPECT_EQ(nodes, 17); // no connectivity dataset: both from the model integers
    EXPECT_EQ(elems, 5);
    r.close();

    KitTestModel* model = KitTestModelBegin();
    // A connect set before opening takes precedence, so the counts become the test model's 12
    // nodes and 7 elements.
    vdm_DataFunSetConnect(r.df, model->connect);
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    vdm_DataFunGetNumEntities(r.df, 1, &nodes);
    vdm_DataFunGetNumEntities(r.df, 4, &elems);
    EXPECT_EQ(nodes, 12);
    EXPECT_EQ(elems, 7);
    r.close();
    KitTestModelEnd(model);
}

TEST_F(NatLibTest, AScratchCacheIsAFileOfItsOwnInTheTemporaryFolderRemovedAtClose)
{
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    // Scratch files go to TMPDIR, so it points at the test directory here and is restored or unset
    // at the end.
    setenv("TMPDIR", dir.c_str(), 1);
    // A user's file named as the input with ".vdm" appended is none of the library's.
    NatWriteFile(file("input.cas.vdm"), "mine");
    {
        NatLibHolder a, b;
        // The input's own folder does not exist, yet the scratch file is made in TMPDIR, named
        // after the input's last component.
        vdm_NatLibOpenScratch(a.lib, "/some/read-only/folder/input.cas");
        vdm_NatLibOpenScratch(b.lib, "/some/read-only/folder/input.cas");
        ASSERT_EQ(vdm_DataFunError(a.df), 0);
        ASSERT_EQ(vdm_DataFunError(b.df), 0);
        const std::string na = a.lib->filename, nb = b.lib->filename;
        // Two scratch files for the same input get different names.
        EXPECT_NE(na, nb);
        for (const std::string& n : {na, nb}) {
            EXPECT_EQ(n.rfind(dir + "/input.cas.", 0), 0u) << n;
            EXPECT_EQ(n.substr(n.size() - 4), ".vdm");
            EXPECT_TRUE(std::filesystem::exists(n));
        }
        // The scratch file has no group-read permission.
        EXPECT_EQ(std::filesystem::status(na).permissions() & std::filesystem::perms::group_read,
                  std::filesystem::perms::none);
        const std::vector<int> values = {4, 5, 6};
        ASSERT_EQ(a.define("D.N:1", 3, 1, 3, SYS_INTEGER, values.data()), 0);
        EXPECT_EQ(ReadValues(a.df, 0, 12), Bytes(values));
        a.close();
        // Closing a scratch library removes its file.
        EXPECT_FALSE(std::filesystem::exists(na));
        // Ending the library also closes it and removes its file; b then gets a new library in
        // place of the ended one.
        vdm_NatLibEnd(b.lib); // ending closes as well
        b.lib = vdm_NatLibBegin();
        EXPECT_FALSE(std::filesystem::exists(nb));
    }
    // The user's file next to the scratch names is still intact.
    EXPECT_EQ(NatReadFile(file("input.cas.vdm")), "mine");
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    expectNoReport();
}

// Copies every dataset of a library (definition, attributes, values) into a native file.
void CopyInto(vdm_DataFun* from, NatLibHolder& to)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(from, &library);
    for (int d = 0; d < library->numslots; ++d) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(library, d, &ds);
        int width = 0;
        // A dataset without a datatype has width 0, so no values are read or passed on for it.
        if (ds->datatype != SYS_NODATATYPE)
            vsy_DataTypeSize(ds->datatype, &width);
        // One byte extra keeps the buffer non-empty even for zero-length datasets.
        std::vector<unsigned char> values(static_cast<std::size_t>(ds->length * width) + 1);
        vdm_DataFunReadDataset(from, d, values.data());
        const int index = to.define(ds->name, ds->length, ds->rows, ds->columns, ds->datatype,
                                    width ? values.data() : nullptr);
        ASSERT_EQ(index, d) << ds->name;
        for (int a = 0; a < ds->numatt; ++a) {
            vdm_Attribute* at = nullptr;
            vdm_DatasetGetAttribute(ds, a, &at);
            unsigned char value[VDM_ATTRIBUTE_VALUE];
            vdm_AttributeGetValue(at, value);
            // Attributes must come back with indexes in the same order as in the source.
            ASSERT_EQ(to.addAttribute(index, at->name, at->length, at->type, value), a);
        }
    }
}

TEST_F(NatLibTest, AModelThroughANativeFileLoadsAsFromItsLibraryAndFilesAppendBehindIt)
{
    // The test model's datasets, written into a native file.
    KitTestModel* model = KitTestModelBegin();
    KitTestLib* source = KitTestLibBegin();
    // The test library publishes the test model's datasets when it is opened.
    source->build = [model](KitTestLib* l) { KitTestModelPublish(l, model); };
    vdm_DataFun* sdf = vdm_DataFunBegin();
    KitTestLibDataFun(source, sdf);
    vdm_DataFunOpen(sdf, 0, "model.test", 99);
    ASSERT_EQ(vdm_DataFunError(sdf), 0);
    const std::string path = file("model.vdm"), results = file("results.vdm");
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        CopyInto(sdf, w);
        ASSERT_EQ(w.close(), 0);
        NatLibHolder res;
        ASSERT_EQ(res.open(results, VDM_NATLIB_CREATE), 0);
        const std::vector<float> d = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(res.define("D.N:7", 6, 3, 2, SYS_FLOAT, d.data()), 0);
        ASSERT_EQ(res.define("D.N:9", 6, 3, 2, SYS_FLOAT, d.data()), 1);
        ASSERT_EQ(res.close(), 0);
    }
    // Native files keep no dataset identifiers: the rows without their last column.
    const auto rowsOf = [](vdm_Library* library) {
        std::vector<std::string> rows = KitLibraryRows(library);
        for (std::string& row : rows)
            row.erase(row.rfind(' '));
        return rows;
    };
    const std::vector<std::string> rows = rowsOf(source->library);

    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    EXPECT_EQ(rowsOf(r.library()), rows);
    // The library manager loads the same model from both.
    int counts[2][2] = {};
    vdm_DataFun* dfs[2] = {sdf, r.df};
    // Loads the model once from the test library and once from the native copy. The node and
    // element counts must agree, with 12 nodes expected.
    for (int k = 0; k < 2; ++k) {
        vdm_LMan* lman = vdm_LManBegin();
        vis_Model* m = vis_ModelBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, dfs[k]);
        vdm_LManLoadModel(lman, m);
        EXPECT_EQ(vsy_ObjectError(lman), 0);
        vis_Connect* c = nullptr;
        vis_ModelGetObject(m, 2080, reinterpret_cast<void**>(&c));
        ASSERT_NE(c, nullptr);
        vis_ConnectNumber(c, 1, &counts[k][0]);
        vis_ConnectNumber(c, 4, &counts[k][1]);
        vis_ModelDelete(m);
        vis_ModelEnd(m);
        vdm_LManEnd(lman);
    }
    EXPECT_EQ(counts[0][0], 12);
    EXPECT_EQ(counts[1][0], counts[0][0]);
    EXPECT_EQ(counts[1][1], counts[0][1]);

    // Appending: the results file is opened as a member, behind the model's datasets, with
    // the name-index parameters of the library and its model's connectivity.
    const int own = r.count();
    // The name-index parameters set here are applied to datasets of files appended afterwards;
    // under them, the second appended dataset is named D.N:102.
    vdm_DataFunSetParams(r.df, 1, 100, 0, 0);
    vdm_DataFunAppend(r.df, results.c_str(), 1);
    ASSERT_EQ(vdm_DataFunError(r.df), 0);
    // Appended datasets are numbered after the library's own, at own and own + 1.
    ASSERT_EQ(r.count(), own + 2);
    char name[256];
    std::int64_t length = 0;
    int rws = 0, cols = 0, type = 0;
    vdm_DataFunInqDataset(r.df, own + 1, name, &length, &rws, &cols, &type);
    EXPECT_STREQ(name, "D.N:102");
    EXPECT_EQ(ReadValues(r.df, own + 1, 24), Bytes(std::vector<float>{1, 2, 3, 4, 5, 6}));
    std::vector<float> whole(6);
    std::int64_t got = 0;
    int col = 0;
    // Reading by columns succeeds on an appended member, although the native library itself
    // refuses ReadDatasetCols.
    vdm_DataFunReadDatasetCols(r.df, own, 1, &col, whole.data(), &got);
    EXPECT_EQ(vdm_DataFunError(r.df), 0);
    EXPECT_EQ(got, 6);
    EXPECT_EQ(whole, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    void* member = nullptr;
    // The first member is the appended native library; it received the model's connectivity and
    // its node count.
    vsy_ListGet(r.lib->plex->members, 0, &member);
    vdm_NatLib* memberlib = static_cast<vdm_NatLib*>(static_cast<vdm_PlexMember*>(member)->library);
    EXPECT_NE(memberlib->connect, nullptr);
    EXPECT_EQ(memberlib->numnodes, 12);
    // Nothing is written to a library with appended files.
    vdm_DataFunUpdate(r.df);
    EXPECT_EQ(vdm_DataFunError(r.df), SYS_ERROR_OPERATION);
    expectReport("vdm_NatLibUpdate", SYS_ERROR_OPERATION, "Write operation not permitted");
    ASSERT_EQ(r.close(), 0);

    // The multiplexer appends native files to any library.
    vdm_Plex* plex = vdm_PlexBegin();
    // Appended datasets are numbered after the source library's slots, so the first one sits at
    // index rows.size().
    vdm_PlexSetOffset(plex, source->library->numslots);
    vdm_PlexAppend(plex, nullptr, source->library, results.c_str(), VDM_PLEX_NATIVE);
    ASSERT_EQ(vsy_ObjectError(plex), 0);
    std::vector<float> values(6);
    vdm_PlexReadDataset(plex, static_cast<int>(rows.size()), values.data());
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    vdm_PlexAppend(plex, nullptr, source->library, file("none.vdm").c_str(), VDM_PLEX_NATIVE);
    // Appending a file that does not exist fails with a file error; clearReports then removes the
    // report it left.
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_FILE);
    clearReports();
    vdm_PlexEnd(plex);

    vdm_DataFunClose(sdf);
    vdm_DataFunEnd(sdf);
    KitTestLibEnd(source);
    KitTestModelEnd(model);
}

TEST_F(NatLibTest, AllocationFailuresLeaveNothingBehind)
{
    const std::string path = file("alloc.vdm");
    {
        NatLibHolder w;
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        WriteSample(w);
        ASSERT_EQ(w.close(), 0);
    }
    // Runs the closure once for each allocation it makes, with that allocation failing in turn,
    // and checks that nothing is left behind each time.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        NatLibHolder r;
        // If the holder itself could not be made, nothing can follow.
        if (!r.made())
            return;
        r.open(path, VDM_NATLIB_READ);
        std::vector<unsigned char> values(48);
        vdm_DataFunReadDataset(r.df, 2, values.data());
    }));
    const std::string other = file("alloc2.vdm");
    EXPECT_TRUE(forEachAllocationFailure([&] {
        NatLibHolder w;
        // Without a holder or a created file, the remaining steps have nothing to work on.
        if (!w.made() || w.open(other, VDM_NATLIB_CREATE) != 0)
            return;
        w.define("D.N:1", 2, 1, 2, SYS_FLOAT, kFloats.data());
        w.addAttribute(0, "DataType", 7, VDM_ATT_TEXT, "Scalar");
        w.close();
    }));
    // Failed allocations leave reports, which are removed here.
    clearReports();
}

// The disk location of a dataset read back as it was made; its sub-library.
TEST(KitDiskLoc, InquiryGivesWhatBeginSet)
{
    // 5 × 2^32 + 9 = 21474836489, more than 32 bits, so the length must be kept as a 64-bit value.
    const std::int64_t big = (std::int64_t(5) << 32) + 9;
    vdm_DiskLoc* d = vdm_DiskLocBegin(big, 4096, 512);
    ASSERT_NE(d, nullptr);
    std::int64_t length = 0, offset = 0, size = 0;
    vdm_DiskLocInq(d, &length, &offset, &size);
    EXPECT_EQ(length, big);
    EXPECT_EQ(offset, 4096);
    EXPECT_EQ(size, 512);
    // Preset to a non-null pointer so the test shows that GetLibrary writes null when there is no
    // sub-library.
    vdm_Library* library = reinterpret_cast<vdm_Library*>(d);
    vdm_DiskLocGetLibrary(d, &library);
    EXPECT_EQ(library, nullptr);
    vdm_DiskLocEnd(d);
    // A zeroed record gives zeros.
    vdm_DiskLoc zero{};
    vdm_DiskLocInq(&zero, &length, &offset, &size);
    EXPECT_EQ(length + offset + size, 0);
}

} // namespace

} // namespace nat_lib_test
