/*
 * Checks vdm_Attribute, a named value of one type that keeps at most a capped number of entries.
 * The tests drive it through Def, SetValue and GetValue, the text and float helpers, Inq, Copy,
 * and Load from a binary record. The fixture begins one attribute before each test and ends it
 * after. Put and Record build stream records byte by byte, so Load can be fed well-formed,
 * byte-swapped and damaged input. Refused calls are checked for their report and for leaving the
 * earlier name, type and values in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/tests/KitTestSupport.h"

namespace attribute_test {

namespace {

// Gives each test a fresh attribute and ends it in TearDown before the base checks run.
class KitAttributeTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        att = vdm_AttributeBegin();
        ASSERT_NE(att, nullptr);
    }
    void TearDown() override
    {
        vdm_AttributeEnd(att);
        KitTest::TearDown();
    }
    vdm_Attribute* att = nullptr;
};

// Appends the bytes of a value in the machine's order.
template <typename T>
void Put(std::vector<unsigned char>& out, T value)
{
    // memcpy copies the value's bytes exactly as they sit in memory, so a record uses the host's
    // byte order.
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// Builds a record in the layout Load reads: a zero int32, the name size, the name, then type,
// length and value byte count as int32, and the value bytes.
std::vector<unsigned char> Record(const std::string& name, int nameSize, int type, int length,
                                  const std::vector<unsigned char>& value)
{
    std::vector<unsigned char> r;
    Put<std::int32_t>(r, 0);
    Put<std::int32_t>(r, nameSize);
    r.insert(r.end(), name.begin(), name.end());
    // resize pads the name with zeros, or cuts it, to exactly nameSize bytes; for example, "N"
    // with size 2 becomes 'N', 0.
    r.resize(8 + static_cast<std::size_t>(nameSize), 0);
    Put<std::int32_t>(r, type);
    Put<std::int32_t>(r, length);
    Put<std::int32_t>(r, static_cast<std::int32_t>(value.size()));
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

TEST_F(KitAttributeTest, TypesKeepAtMostTheirCap)
{
    // Each case gives the type, the requested length, the length kept after the cap, and the bytes
    // per value.
    struct Case
    {
        int type;
        int requested;
        int kept;
        int bytes;
    } cases[] = {{1, 100, 64, 4}, {2, 64, 64, 4}, {2, 3, 3, 4}, {3, 300, 256, 1},
                 {4, 40, 32, 8}, {13, 200, 128, 2}, {1, 1, 1, 4}};
    for (const Case& c : cases) {
        vdm_AttributeDef(att, "A", c.requested, c.type);
        char name[VDM_ATTRIBUTE_NAME] = "x";
        int length = 0;
        int type = 0;
        vdm_AttributeInq(att, name, &length, &type);
        EXPECT_STREQ(name, "A");
        EXPECT_EQ(length, c.kept) << c.type << " " << c.requested;
        EXPECT_EQ(type, c.type);
        // size counts every requested value, so 100 values of 4 bytes give 400 even though only 64
        // are kept.
        EXPECT_EQ(att->size, static_cast<std::int64_t>(c.requested) * c.bytes);
        // Only the kept values are stored, whatever was asked for.
        EXPECT_EQ(lastAllocationSize(), static_cast<std::size_t>(c.kept * c.bytes + 1));
    }
    // A huge request costs no more than the cap.
    vdm_AttributeDef(att, "Huge", 0x7fffffff, 4);
    EXPECT_EQ(att->length, 32);
    EXPECT_EQ(att->size, std::int64_t{0x7fffffff} * 8);
    expectNoReport();
}

TEST_F(KitAttributeTest, ValuesRoundTripByType)
{
    vdm_AttributeDef(att, "I", 100, 1);
    std::vector<int> ints(100);
    for (int i = 0; i < 100; ++i)
        ints[i] = i * 7 - 3;
    vdm_AttributeSetValue(att, ints.data());
    std::vector<int> back(100, -1);
    // Only the 64 kept ints are written back; the -1 preset beyond them stays.
    vdm_AttributeGetValue(att, back.data());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(back[i], ints[i]);
    EXPECT_EQ(back[64], -1); // nothing beyond the cap is written

    vdm_AttributeDef(att, "D", 2, 4);
    const double d[2] = {1.5, -2.25e300};
    vdm_AttributeSetValue(att, d);
    double dback[2] = {};
    vdm_AttributeGetValue(att, dback);
    EXPECT_EQ(dback[0], 1.5);
    EXPECT_EQ(dback[1], -2.25e300);

    vdm_AttributeDef(att, "F", 3, 2);
    const float f[3] = {1.f, 2.f, 3.f};
    vdm_AttributeSetValue(att, f);
    // The 9 sentinel checks that Float writes only the 3 defined floats.
    float fback[4] = {0, 0, 0, 9.f};
    vdm_AttributeFloat(att, fback);
    EXPECT_EQ(fback[2], 3.f);
    EXPECT_EQ(fback[3], 9.f);

    // A text of 300 characters keeps 256 and is handed out terminated: buffers of 257.
    const std::string long300(300, 'q');
    vdm_AttributeDef(att, "Contents", 300, 3);
    vdm_AttributeSetValue(att, long300.c_str());
    // The buffer is filled with '#' so the test can see exactly how many bytes GetValue writes.
    char text[VDM_ATTRIBUTE_VALUE + 1];
    std::memset(text, '#', sizeof text);
    vdm_AttributeGetValue(att, text);
    EXPECT_EQ(std::string(text), std::string(256, 'q'));
    EXPECT_EQ(text[VDM_ATTRIBUTE_VALUE], '#');
    std::memset(text, '#', sizeof text);
    vdm_AttributeString(att, text);
    EXPECT_EQ(std::strlen(text), 256u);

    // Three wide units: the first two stay, the last becomes 0.
    vdm_AttributeDef(att, "W", 3, 13);
    const std::uint16_t w[3] = {0x41, 0x20AC, 0x42};
    vdm_AttributeSetValue(att, w);
    std::uint16_t wback[3] = {9, 9, 9};
    vdm_AttributeGetValue(att, wback);
    EXPECT_EQ(wback[0], 0x41);
    EXPECT_EQ(wback[1], 0x20AC);
    EXPECT_EQ(wback[2], 0);
    expectNoReport();
}

TEST_F(KitAttributeTest, TextValueFromText)
{
    // Text values are cut to the defined length: "Tensor and more" keeps 7 characters, "Tensor ".
    vdm_AttributeDef(att, "DataType", 7, 3);
    vdm_AttributeSetValuec(att, "Vector");
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "Vector");
    vdm_AttributeSetValuec(att, "Tensor and more");
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "Tensor ");
    // A shorter text replaces the whole earlier value instead of overwriting only its start.
    vdm_AttributeSetValuec(att, "V");
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "V");
    // An unset value reads as an empty text.
    vdm_AttributeDef(att, "Title", 10, 3);
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "");
    expectNoReport();
}

TEST_F(KitAttributeTest, RefusalsLeaveTheAttributeAsItWas)
{
    vdm_AttributeDef(att, "Keep", 2, 1);
    const int v[2] = {5, 6};
    vdm_AttributeSetValue(att, v);

    // Type 5, length 0 and a 256-character name are each refused with their own report.
    vdm_AttributeDef(att, "Other", 2, 5);
    expectReport("vdm_AttributeDef", SYS_ERROR_ENUM, "type= 5");
    vdm_AttributeDef(att, "Other", 0, 1);
    expectReport("vdm_AttributeDef", SYS_ERROR_VALUE, "length= 0");
    vdm_AttributeDef(att, std::string(256, 'n').c_str(), 1, 1);
    expectReport("vdm_AttributeDef", SYS_ERROR_VALUE, "Attribute name too long");
    // vsy_ObjectError returns the last code and clears it, so a second read gives 0.
    EXPECT_EQ(vsy_ObjectError(att), SYS_ERROR_VALUE);
    EXPECT_EQ(vsy_ObjectError(att), 0);

    char name[VDM_ATTRIBUTE_NAME];
    int length = 0;
    int type = 0;
    vdm_AttributeInq(att, name, &length, &type);
    EXPECT_STREQ(name, "Keep");
    EXPECT_EQ(length, 2);
    EXPECT_EQ(type, 1);
    int back[2] = {};
    vdm_AttributeGetValue(att, back);
    EXPECT_EQ(back[1], 6);

    char text[8] = "unset";
    // Calls that need another type report an operation error and leave the caller's buffer
    // untouched.
    vdm_AttributeString(att, text);
    expectReport("vdm_AttributeString", SYS_ERROR_OPERATION, "Attribute not string");
    EXPECT_STREQ(text, "unset");
    float f[2] = {};
    vdm_AttributeFloat(att, f);
    expectReport("vdm_AttributeFloat", SYS_ERROR_OPERATION, "Attribute not float");
    vdm_AttributeSetValuec(att, "x");
    expectReport("vdm_AttributeSetValuec", SYS_ERROR_OPERATION, "Attribute not char");

    // A null name leaves the attribute without name and value.
    vdm_AttributeDef(att, nullptr, 3, 2);
    vdm_AttributeInq(att, name, &length, &type);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(att->value, nullptr);
    expectNoReport();
}

TEST_F(KitAttributeTest, CopyTakesNameKeptValuesAndType)
{
    vdm_AttributeDef(att, "Link.Index", 12, 3);
    vdm_AttributeSetValuec(att, "ELEM.IDX.E");
    vdm_Attribute* copy = vdm_AttributeBegin();
    vdm_AttributeDef(copy, "Old", 4, 1);
    // Copy replaces the name, length, type and value that the destination had from its own Def.
    vdm_AttributeCopy(copy, att);
    char name[VDM_ATTRIBUTE_NAME];
    int length = 0;
    int type = 0;
    vdm_AttributeInq(copy, name, &length, &type);
    EXPECT_STREQ(name, "Link.Index");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(type, 3);
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeString(copy, text);
    EXPECT_STREQ(text, "ELEM.IDX.E");

    // A copy onto itself keeps the text.
    vdm_AttributeCopy(att, att);
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "ELEM.IDX.E");

    expectNoReport();

    // An undefined source cannot be copied: the definition refuses its type 0 and the
    // destination keeps what it was.
    vdm_Attribute* empty = vdm_AttributeBegin();
    // The failure surfaces as a report from vdm_AttributeDef, which Copy calls.
    vdm_AttributeCopy(copy, empty);
    expectReport("vdm_AttributeDef", SYS_ERROR_ENUM, "type= 0");
    EXPECT_EQ(vsy_ObjectError(copy), SYS_ERROR_ENUM);
    vdm_AttributeInq(copy, name, &length, &type);
    EXPECT_STREQ(name, "Link.Index");
    EXPECT_EQ(type, 3);
    vdm_AttributeString(copy, text);
    EXPECT_STREQ(text, "ELEM.IDX.E");
    vdm_AttributeEnd(empty);
    vdm_AttributeEnd(copy);
    expectNoReport();
}

TEST_F(KitAttributeTest, LoadReadsStreamRecordsAndRefusesThoseThatDoNotFit)
{
    const std::vector<unsigned char> value = {'T', 'e', 'n', 's', 'o', 'r', 0};
    // A 9-byte name and a 7-byte value including its terminator give a 36-byte record; one extra
    // byte follows it.
    std::vector<unsigned char> r = Record("DataType", 9, 3, 7, value);
    r.push_back(0xEE); // the next record
    std::int64_t used = 0;
    vdm_AttributeLoad(att, r.data(), static_cast<std::int64_t>(r.size()), 0, &used);
    // used counts only the bytes of this record, leaving the trailing byte for the next one.
    EXPECT_EQ(used, static_cast<std::int64_t>(r.size()) - 1);
    char text[VDM_ATTRIBUTE_VALUE];
    vdm_AttributeString(att, text);
    EXPECT_STREQ(text, "Tensor");
    expectNoReport();

    // Reversed byte order: the integers of the record and the values.
    std::vector<unsigned char> sw;
    // The flag 1 passed to Load below marks this record as byte-swapped; the record is name size
    // 2, "N\0", type 1, length 2, 8 value bytes, then 258 and -7.
    const auto putSwapped = [&sw](std::int32_t v) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        sw.insert(sw.end(), {b[3], b[2], b[1], b[0]});
    };
    putSwapped(0);
    putSwapped(2);
    sw.insert(sw.end(), {'N', 0});
    putSwapped(1);
    putSwapped(2);
    putSwapped(8);
    putSwapped(258);
    putSwapped(-7);
    vdm_AttributeLoad(att, sw.data(), static_cast<std::int64_t>(sw.size()), 1, &used);
    int ints[2] = {};
    vdm_AttributeGetValue(att, ints);
    EXPECT_EQ(ints[0], 258);
    EXPECT_EQ(ints[1], -7);
    expectNoReport();

    // In r, the header and name end at byte 17, type sits at 17, and the value at 29..35. The
    // sizes 7, 20 and 33 cut it in the header, in the type and in the value.
    struct Bad
    {
        std::vector<unsigned char> record;
        std::int64_t size;
        const char* detail;
    } bad[] = {
        {r, 7, "Attribute record truncated"},
        {r, 20, "Attribute record truncated"},
        {r, 33, "Attribute record truncated"},
        {Record("N", 0, 3, 1, {}), -1, "Attribute name size"},
        {Record(std::string(256, 'n'), 257, 3, 1, {}), -1, "Attribute name size"},
        {Record("NAME", 4, 3, 1, {}), -1, "Attribute name not terminated"},
        {Record("N", 2, 3, 1, std::vector<unsigned char>(258, 'v')), -1, "Attribute value size"},
    };
    // A size of -1 means the whole record; on every failure used keeps its -5 preset.
    for (Bad& b : bad) {
        const std::int64_t size = b.size < 0 ? static_cast<std::int64_t>(b.record.size()) : b.size;
        used = -5;
        vdm_AttributeLoad(att, b.record.data(), size, 0, &used);
        expectReport("vdm_AttributeLoad", SYS_ERROR_FORMAT, b.detail);
        EXPECT_EQ(used, -5);
    }
    // A record whose definition is refused reports that refusal.
    std::vector<unsigned char> badType = Record("N", 2, 9, 1, {});
    vdm_AttributeLoad(att, badType.data(), static_cast<std::int64_t>(badType.size()), 0, &used);
    expectReport("vdm_AttributeDef", SYS_ERROR_ENUM, "type= 9");
}

TEST_F(KitAttributeTest, AllocationFailuresAreReported)
{
    // Ends the fixture's attribute first, so this test measures Begin on its own.
    vdm_AttributeEnd(att);
    att = nullptr;
    failAllocation(1);
    EXPECT_EQ(vdm_AttributeBegin(), nullptr);
    expectReport("Attribute", SYS_ERROR_MEMORY, "Creation Failure");
    // The lambda must handle a failure at any allocation: a null Begin, or a Def that leaves the
    // name unset with a memory error and no value.
    EXPECT_TRUE(forEachAllocationFailure([] {
        vdm_Attribute* a = vdm_AttributeBegin();
        if (!a)
            return;
        vdm_AttributeDef(a, "Name", 3, 1);
        if (a->name) {
            EXPECT_NE(a->value, nullptr);
        } else {
            EXPECT_EQ(vsy_ObjectError(a), SYS_ERROR_MEMORY);
            EXPECT_EQ(a->value, nullptr);
        }
        vdm_AttributeEnd(a);
    }));
    // Reports vary with the failure point, so they are dropped without being checked.
    clearReports();
}

} // namespace

} // namespace attribute_test
