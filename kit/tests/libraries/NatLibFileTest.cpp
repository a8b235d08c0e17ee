// Native files of every form, version and byte order, built byte by byte (NatLibImage.h),
// and what the library makes of them, sound or damaged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/libraries/vdm_NatLibio.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/libraries/NatLibImage.h"
#include "kit/tests/libraries/NatLibTestSupport.h"

namespace nat_lib_file_test {

namespace {

// Fixture that runs the base SetUp first, then gives each test its own directory named after the
// test and one file path in it, which every test writes before opening.
class NatLibFileTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        dir = KitTestDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "/image.vdm";
    }
    std::string dir, path;
};

// Values whose exact bytes must survive the round trip: four floats for X.N, two doubles for D.N:3
// (one near the top of the double range) and two integers, used both as the Link attribute and as
// written dataset values.
const std::vector<float> kX = {1.5f, 2.5f, -3.5f, 4.25f};
const std::vector<double> kD = {1e-3, -2e200};
const std::vector<int> kLink = {7, 8};

// Three datasets of every kind of value, with a text and an integer attribute.
NatImage Sample(int magic, int version)
{
    NatImage image;
    image.magic = magic;
    image.version = version;
    // For magics 101491 and 31601 the text attribute's count leaves out the terminator (8 rather
    // than 9), though its value bytes still end in a zero; ExpectSample still expects a length of
    // 9 for every form.
    const bool text32 = magic == 101491 || magic == 31601;
    NatImageDataset x;
    x.name = "X.N";
    x.numvalues = 4;
    x.rows = 2;
    x.entities = 2;
    x.datatype = 2;
    x.data = NatImageBytes(kX);
    x.attributes = {NatImageText("Contents", "Position", !text32), NatImageInts("Link", kLink)};
    NatImageDataset d;
    d.name = "D.N:3";
    d.numvalues = 2;
    d.rows = 1;
    d.entities = 2;
    d.datatype = 4;
    d.data = NatImageBytes(kD);
    NatImageDataset h;
    h.name = "PARAMETER.HOL.T";
    h.numvalues = 1;
    h.datatype = 3;
    // Four bytes of datatype 3: one-byte items, which the image builder never reverses, so the
    // text is the same in either data order.
    h.data = {'A', 'B', 'C', 'D'};
    image.datasets = {x, d, h};
    return image;
}

// Checks what every form of Sample must read back: the directory rows, both attributes of X.N, the
// stored text length, each dataset's values and no error left on the handle; a failed ASSERT
// returns from this helper only.
void ExpectSample(NatLibHolder& r, const std::string& what)
{
    ASSERT_EQ(r.count(), 3) << what;
    EXPECT_EQ(KitLibraryRows(r.library()),
              (std::vector<std::string>{"X.N 4 2 2 2 0", "D.N:3 2 1 2 4 0", "PARAMETER.HOL.T 1 1 1 3 0"}))
        << what;
    vdm_Dataset* x = nullptr;
    vdm_LibraryGetDataset(r.library(), 0, &x);
    const auto attributes = KitDatasetAttributes(x);
    EXPECT_EQ(attributes.at("Contents"), "Position") << what;
    EXPECT_EQ(attributes.at("Link"), "7,8") << what;
    int length = 0, type = 0;
    char name[VDM_ATTRIBUTE_NAME];
    vdm_DataFunInqAttribute(r.df, 0, 0, name, &length, &type);
    EXPECT_EQ(length, 9) << what; // the text with its terminator
    std::vector<float> xs(4);
    vdm_DataFunReadDataset(r.df, 0, xs.data());
    EXPECT_EQ(xs, kX) << what;
    std::vector<double> ds(2);
    vdm_DataFunReadDataset(r.df, 1, ds.data());
    EXPECT_EQ(ds, kD) << what;
    // Zeroed with a spare byte, so the four characters read back form a terminated string for
    // EXPECT_STREQ.
    char text[5] = {};
    vdm_DataFunReadDataset(r.df, 2, text);
    EXPECT_STREQ(text, "ABCD") << what;
    EXPECT_EQ(vdm_DataFunError(r.df), 0) << what;
}

// Eleven combinations check that the two swaps are recorded apart: lib->swap follows the data
// order and io->swap the header order, including swapped data under an unswapped header.
TEST_F(NatLibFileTest, EveryFormVersionAndByteOrderIsRead)
{
    struct Case
    {
        int magic, version;
        bool swapHeader, swapData, split;
    };
    const Case cases[] = {
        {101491, 1, false, false, false}, {31601, 2, false, false, false}, {82610, 3, false, false, false},
        {82610, 4, false, false, true},   {32411, 5, false, false, false}, {101491, 1, true, true, true},
        {31601, 4, true, false, true},    {82610, 2, true, true, true},    {32411, 5, true, true, true},
        {32411, 5, false, true, false},   {101491, 3, false, true, true},
    };
    for (const Case& c : cases) {
        NatImage image = Sample(c.magic, c.version);
        image.swapHeader = c.swapHeader;
        image.swapData = c.swapData;
        image.split = c.split;
        NatWriteFile(path, NatImageBuild(image));
        const std::string what = std::to_string(c.magic) + " v" + std::to_string(c.version) +
                                 (c.swapHeader ? " header swapped" : "") + (c.swapData ? " data swapped" : "") +
                                 (c.split ? " split" : "");
        NatLibHolder r;
        ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0) << what;
        ExpectSample(r, what);
        EXPECT_EQ(r.lib->swap, c.swapData ? 1 : 0) << what;
        EXPECT_EQ(r.lib->io->swap, c.swapHeader ? 1 : 0) << what;
        int info[3] = {};
        // Parameter -3 fetches info words; for magic 32411 the builder puts info entry 6, the
        // value 7, at base word 13, and the other forms have no such words, so 0 is expected.
        vdm_DataFunGetInteger(r.df, -3, info);
        EXPECT_EQ(info[2], c.magic == 32411 ? 7 : 0) << what; // base word 13, the extended form's only
        EXPECT_EQ(r.close(), 0) << what;
    }
    expectNoReport();
}

TEST_F(NatLibFileTest, OnlyVersion5FilesOfTheExtendedFormAreWritten)
{
    struct Case
    {
        int magic, version;
        bool swapData;
    };
    // Opening these for update succeeds, but each write, update and definition fails with a report
    // and the file stays byte for byte the same; 32411 version 4 and 82610 version 5 show that
    // both the magic and the version decide.
    const Case refused[] = {{101491, 1, false}, {31601, 2, false}, {82610, 3, false}, {82610, 4, false},
                            {32411, 4, false},  {82610, 5, false}};
    for (const Case& c : refused) {
        NatWriteFile(path, NatImageBuild(Sample(c.magic, c.version)));
        const std::string before = NatReadFile(path);
        NatLibHolder u;
        ASSERT_EQ(u.open(path, VDM_NATLIB_UPDATE), 0);
        vdm_DataFunWriteDataset(u.df, 0, kX.data());
        EXPECT_EQ(vdm_DataFunError(u.df), SYS_ERROR_OPERATION) << c.magic << " v" << c.version;
        expectReport("vdm_NatLibWriteDataset", SYS_ERROR_OPERATION, "Write operation not permitted");
        vdm_DataFunUpdate(u.df);
        EXPECT_EQ(vdm_DataFunError(u.df), SYS_ERROR_OPERATION);
        expectReport("vdm_NatLibUpdate", SYS_ERROR_OPERATION, "Write operation not permitted");
        int index = 0;
        vdm_DataFunDefDataset(u.df, "S.N:1", 1, 1, 1, SYS_FLOAT, &index);
        EXPECT_EQ(vdm_DataFunError(u.df), SYS_ERROR_OPERATION);
        expectReport("vdm_NatLibDefDataset", SYS_ERROR_OPERATION, "Write operation not permitted");
        EXPECT_EQ(u.close(), 0);
        EXPECT_EQ(NatReadFile(path), before);
    }

    // A version-5 file of the other byte order is updated in its own order.
    NatImage image = Sample(32411, 5);
    // Both orders are swapped, so after the update the data word and the magic can be checked in
    // raw bytes, using the layout's data offsets.
    image.swapHeader = image.swapData = true;
    NatImageLayout layout;
    NatWriteFile(path, NatImageBuild(image, &layout));
    {
        NatLibHolder u;
        ASSERT_EQ(u.open(path, VDM_NATLIB_UPDATE), 0);
        const std::vector<float> x = {9, 8, 7, 6};
        vdm_DataFunWriteDataset(u.df, 0, x.data());
        EXPECT_EQ(vdm_DataFunError(u.df), 0);
        const std::vector<double> more = {0.5, 0.25, 0.125};
        // D.N:3 had no attributes, so the added one gets index 0; the defined dataset follows the
        // three read ones as index 3.
        ASSERT_EQ(u.addAttribute(1, "Weights", 3, VDM_ATT_DOUBLE, more.data()), 0);
        ASSERT_EQ(u.define("S.N:1", 2, 1, 2, SYS_INTEGER, kLink.data()), 3);
        ASSERT_EQ(u.close(), 0);
    }
    const std::string bytes = NatReadFile(path);
    // After the close, the value written into X.N and the header's magic are still in the reversed
    // order the file was built with.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(layout.data[0]), 4), std::string("\x41\x10\0\0", 4)); // 9.0f
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\x7E\x9B", 4));                                       // 32411
    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    ASSERT_EQ(r.count(), 4);
    std::vector<float> x(4);
    vdm_DataFunReadDataset(r.df, 0, x.data());
    EXPECT_EQ(x, (std::vector<float>{9, 8, 7, 6}));
    std::vector<int> s(2);
    vdm_DataFunReadDataset(r.df, 3, s.data());
    EXPECT_EQ(s, kLink);
    double weights[3] = {};
    vdm_DataFunGetAttValue(r.df, 1, 0, weights);
    EXPECT_EQ(std::vector<double>(weights, weights + 3), (std::vector<double>{0.5, 0.25, 0.125}));
    expectNoReport();
}

TEST_F(NatLibFileTest, NewFilesWithVersion1WidthsCutNamesAndTextsToTheirFields)
{
    const std::string longText(100, 'T');
    {
        NatLibHolder w;
        // The version-1 bit is taken on open and cleared, leaving only 0x10 in lib->options; names
        // and attribute values then get the 32-byte fields of version 1.
        vdm_DataFunSetOptions(w.df, VDM_NATLIB_OPT_VERSION1 | 0x10);
        ASSERT_EQ(w.open(path, VDM_NATLIB_CREATE), 0);
        ASSERT_EQ(w.define("A.VERY.LONG.DATASET.NAME.OF.MANY.PARTS.N:1", 1, 1, 1, SYS_INTEGER, kLink.data()), 0);
        ASSERT_EQ(w.addAttribute(0, "Text", 101, VDM_ATT_TEXT, longText.c_str()), 0);
        ASSERT_EQ(w.addAttribute(0, "Ints", 2, VDM_ATT_INTEGER, kLink.data()), 1);
        EXPECT_EQ(w.lib->options, 0x10);
        ASSERT_EQ(w.close(), 0);
    }
    const std::string bytes = NatReadFile(path);
    // The first base word is read at offset 28, just past a 28-byte wide header as NatImageBuild
    // lays it out.
    EXPECT_EQ(NatAt<std::int64_t>(bytes, 28), 1); // base word 0: version 1
    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_UPDATE), 0);
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(r.df, 0, name, &length, &rows, &columns, &type);
    EXPECT_STREQ(name, "A.VERY.LONG.DATASET.NAME.OF.MAN"); // 31 characters
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(r.library(), 0, &d);
    const auto attributes = KitDatasetAttributes(d);
    // The 101-byte text keeps only its first 32 characters, the width of a version-1 attribute
    // value field.
    EXPECT_EQ(attributes.at("Text"), std::string(32, 'T'));
    EXPECT_EQ(attributes.at("Ints"), "7,8");
    // Reopened, the file is one of version 1: nothing more is written to it.
    vdm_DataFunWriteDataset(r.df, 0, kLink.data());
    EXPECT_EQ(vdm_DataFunError(r.df), SYS_ERROR_OPERATION);
    clearReports();
}

TEST_F(NatLibFileTest, NameIndexParametersMapTheIndicesOfTheNamesRead)
{
    NatImage image = Sample(32411, 5);
    // Only X.N is kept and copied twice, so the three datasets differ in nothing but their names.
    image.datasets.resize(1);
    image.datasets[0].name = "D.N:7";
    image.datasets.push_back(image.datasets[0]);
    image.datasets[1].name = "D.N:9";
    image.datasets.push_back(image.datasets[0]);
    image.datasets[2].name = "S.EL:7:2";
    NatWriteFile(path, NatImageBuild(image));
    // Expected names for D.N:7, D.N:9 and S.EL:7:2: {1,100} maps 7 to 100 and keeps the gap (9 to
    // 102); {0,5,1} adds 5 to the first index and 1 to the second, a missing one counting as 0
    // (D.N:12:1, S.EL:12:3); {2,3} gives each name the single index 3; {0,-7} shifts by -7, so D.N
    // loses its index at 0 while S.EL keeps 0 before its second index.
    const struct
    {
        int params[4];
        std::vector<std::string> names;
    } cases[] = {
        {{0, 0, 0, 0}, {"D.N:7", "D.N:9", "S.EL:7:2"}},
        {{1, 100, 0, 0}, {"D.N:100", "D.N:102", "S.EL:100:2"}},
        {{0, 5, 1, 0}, {"D.N:12:1", "D.N:14:1", "S.EL:12:3"}},
        {{2, 3, 0, 0}, {"D.N:3", "D.N:3", "S.EL:3"}},
        {{0, -7, 0, 0}, {"D.N", "D.N:2", "S.EL:0:2"}},
    };
    for (const auto& c : cases) {
        NatLibHolder r;
        vdm_DataFunSetParams(r.df, c.params[0], c.params[1], c.params[2], c.params[3]);
        ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
        std::vector<std::string> names;
        for (int d = 0; d < r.count(); ++d) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(r.df, d, name, &length, &rows, &columns, &type);
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names) << c.params[0] << " " << c.params[1];
    }
    expectNoReport();
}

// Writes a 64-bit little-endian word into an image.
void Poke(std::string& bytes, std::int64_t at, std::int64_t value, int width = 8)
{
    // Copies the value in the machine's byte order, as a 32-bit integer when width is 4 and as all
    // 8 bytes otherwise; no swap is applied, which fits the unswapped image built below.
    if (width == 4) {
        const std::int32_t v = static_cast<std::int32_t>(value);
        std::memcpy(&bytes[static_cast<std::size_t>(at)], &v, 4);
    } else {
        std::memcpy(&bytes[static_cast<std::size_t>(at)], &value, 8);
    }
}

// Each case changes one word of a sound extended version-5 image and expects the open to fail with
// its code and a vdm_NatLibOpen report carrying the given detail, or the file name when there is
// none.
TEST_F(NatLibFileTest, DamagedFilesFailCleanlyWithTheirReasons)
{
    NatImageLayout lay;
    const std::string good = NatImageBuild(Sample(32411, 5), &lay);
    const std::int64_t base = lay.base, rec = lay.records[0];
    // With 8-byte words and 256-byte names, the three leading words take 24 bytes; after the name
    // come value count, rows, entities, data type and attribute count, at after, +8, +16, +24 and
    // +32.
    const std::int64_t after = rec + 24 + 256; // the words after the name
    // The fixed part is 8 words plus the name, 64 + 256; within an attribute the 256-byte name is
    // followed by its count and type words.
    const std::int64_t att0 = rec + 64 + 256;  // the first attribute
    struct Case
    {
        const char* what;
        std::int64_t at, value;
        int code;
        const char* detail;
    };
    // From base, the words 8 bytes apart are version, byte order, count, offset table offset and
    // size, size table offset and size; the record trailer follows two attributes of 256 + 16 +
    // 256 bytes.
    const Case cases[] = {
        {"magic", 0, 12345, SYS_ERROR_FILE, nullptr},
        {"version 6", base, 6, SYS_ERROR_FORMAT, "Unrecognized version number"},
        {"version 0", base, 0, SYS_ERROR_FORMAT, "Unrecognized version number"},
        {"byte order", base + 8, 5, SYS_ERROR_FORMAT, "Unrecognized byte order"},
        {"count", base + 16, 1ll << 40, SYS_ERROR_FORMAT, "Read dataset offset"},
        {"negative count", base + 16, -1, SYS_ERROR_FORMAT, "Read dataset offset"},
        {"offset table", base + 24, 1ll << 50, SYS_ERROR_FORMAT, "Read dataset offset"},
        {"size table", base + 48, 8, SYS_ERROR_FORMAT, "Read dataset size"},
        {"record offset", lay.offsetTable, 1ll << 40, SYS_ERROR_FORMAT, "Read dataset"},
        {"record size", lay.sizeTable, 3, SYS_ERROR_FORMAT, "Read dataset"},
        {"values", after, 1ll << 60, SYS_ERROR_FORMAT, "Read dataset"},
        {"negative values", after, -4, SYS_ERROR_FORMAT, "Read dataset"},
        {"rows", after + 8, 1ll << 33, SYS_ERROR_FORMAT, "Read dataset"},
        {"data type", after + 24, 11, SYS_ERROR_FORMAT, "Read dataset"},
        {"attributes", after + 32, 1ll << 31, SYS_ERROR_FORMAT, "Read dataset"},
        {"attributes beyond the record", after + 32, 3, SYS_ERROR_FORMAT, "Read dataset"},
        {"attribute count", att0 + 256, 257, SYS_ERROR_FORMAT, "Read dataset"},
        {"attribute count 0", att0 + 256, 0, SYS_ERROR_FORMAT, "Read dataset"},
        {"attribute type", att0 + 256 + 8, 5, SYS_ERROR_FORMAT, "Read dataset"},
        {"record trailer", rec + 64 + 256 + 2 * (256 + 16 + 256), rec, SYS_ERROR_FORMAT, "Read dataset"},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        // The magic is a 4-byte word at offset 0; every other case changes an 8-byte word.
        Poke(bytes, c.at, c.value, std::string(c.what) == "magic" ? 4 : 8);
        // The trailer's first word gets the record's own offset and its second the record's size
        // from the size table, so the chain leads back into the same block.
        if (std::string(c.what) == "record trailer") { // the record's block chained to itself
            Poke(bytes, c.at + 8, NatAt<std::int64_t>(good, static_cast<std::size_t>(lay.sizeTable)));
            Poke(bytes, after + 32, 4); // four attributes: the record goes on behind the block
        }
        NatWriteFile(path, bytes);
        NatLibHolder r;
        EXPECT_EQ(r.open(path, VDM_NATLIB_READ), c.code) << c.what;
        const std::string detail = c.detail ? c.detail : "filename= " + path;
        ASSERT_FALSE(reports().empty()) << c.what;
        EXPECT_EQ(reports().back().detail, detail) << c.what;
        EXPECT_EQ(reports().back().name, "vdm_NatLibOpen") << c.what;
        clearReports();
        EXPECT_EQ(r.lib->opentype, 0) << c.what;
        EXPECT_EQ(r.lib->root, nullptr) << c.what;
        // A count such as 1ll << 40 must not drive an allocation: the last one stays below twice
        // the image size.
        EXPECT_LT(lastAllocationSize(), 2 * bytes.size()) << c.what;
    }

    // A data chain that does not hold its values fails the read, not the open.
    std::string bytes = good;
    // Offset 16 is the record's third word, the data block's size; 4 is below the 16-byte trailer,
    // while the directory stays readable.
    Poke(bytes, rec + 16, 4); // the data block's size: shorter than a trailer
    NatWriteFile(path, bytes);
    NatLibHolder r;
    ASSERT_EQ(r.open(path, VDM_NATLIB_READ), 0);
    std::vector<float> x(4);
    vdm_DataFunReadDataset(r.df, 0, x.data());
    EXPECT_EQ(vdm_DataFunError(r.df), SYS_ERROR_FORMAT);
    expectReport("vdm_NatLibReadDataset", SYS_ERROR_FORMAT, "");
}

// Split images of a narrow and the extended form are cut at many lengths; nothing is asserted, as
// the open or the reads may fail, but every call has to return.
TEST_F(NatLibFileTest, TruncatedFilesFailCleanly)
{
    for (int magic : {101491, 32411}) {
        NatImage image = Sample(magic, magic == 32411 ? 5 : 1);
        image.split = true;
        NatImageLayout lay;
        const std::string good = NatImageBuild(image, &lay);
        // Every cut in the header and base record, around each record and data block, and
        // evenly through the tables.
        std::vector<std::size_t> cuts;
        for (std::size_t n = 0; n < 120; ++n)
            cuts.push_back(n);
        for (std::int64_t at : lay.records)
            for (std::int64_t d = -2; d < 40; ++d)
                cuts.push_back(static_cast<std::size_t>(at + d));
        for (std::int64_t at : lay.data)
            for (std::int64_t d = -2; d < 24; ++d)
                cuts.push_back(static_cast<std::size_t>(at + d));
        for (std::size_t n = 0; n < good.size(); n += good.size() / 40)
            cuts.push_back(n);
        cuts.push_back(good.size() - 1);
        for (std::size_t n : cuts) {
            // Cuts at or past the end, as near-end records plus up to 39 bytes can give, would not
            // shorten the image and are skipped.
            if (n >= good.size())
                continue;
            NatWriteFile(path, good.substr(0, n));
            NatLibHolder r;
            if (r.open(path, VDM_NATLIB_READ) == 0) { // the cut spared the directory
                // Four doubles, 32 bytes, hold any dataset of Sample: X.N and D.N:3 take 16 bytes
                // each, the text 4.
                std::vector<double> values(4);
                for (int d = 0; d < r.count(); ++d)
                    vdm_DataFunReadDataset(r.df, d, values.data());
                vdm_DataFunError(r.df);
            }
            clearReports();
        }
    }
}

} // namespace

} // namespace nat_lib_file_test
