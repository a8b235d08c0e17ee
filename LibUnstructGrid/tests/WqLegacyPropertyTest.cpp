/*
 * Tests the legacy property layer: WqPropertyValue turning text into typed byte payloads through
 * WqLegacyPropertyXmlValue, its typed getters and reference handling, WqLegacyPropertyGroupAPI
 * holding child groups, values and context lists, and WqLegacyPropertyRegistry mapping keys to ids
 * and types. The value tests compare the stored type code and the raw payload bytes against
 * expectations built by the byte helpers in host layout, so any change to parsing or storage
 * layout shows as a byte mismatch. Registry tests run against the shared instance, and also
 * against a fresh local registry filled by AddDefinition and then ResolveTypes.
 */
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"
#include "LibUnstructGrid/legacy/WqLegacyPropertyRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace wq_legacy_property_test {

namespace {

// Copies a value's payload out as a plain byte vector so whole payloads compare with EXPECT_EQ and
// print on mismatch.
std::vector<unsigned char> Bytes(const WqPropertyValue& v)
{
    const WqUbyteArray& d = v.GetData();
    return std::vector<unsigned char>(d.GetData(), d.GetData() + d.GetCount());
}

// Takes the object's bytes with memcpy, so expected payloads have the same size and byte order as
// what the value stores on this host.
template <typename T> std::vector<unsigned char> BytesOf(const T& value)
{
    std::vector<unsigned char> b(sizeof(T));
    std::memcpy(b.data(), &value, sizeof(T));
    return b;
}

// Joins the bytes of each element in order; for example, BytesOf<double>({1, 2, 3}) gives 24
// bytes. Callers pass T explicitly where the braces hold chars, so each becomes a 16-bit unit.
template <typename T> std::vector<unsigned char> BytesOf(std::initializer_list<T> values)
{
    std::vector<unsigned char> b;
    for (const T& v : values) {
        const auto one = BytesOf(v);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// Captures standard output around a call.
std::string Printed(const std::function<void()>& call)
{
    // Everything the call writes to standard output between these two gtest calls comes back as
    // one string.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

// The constructor raises the shared counter and the destructor lowers it, so a test can see
// exactly when a holder drops the object.
class Counted : public WqRefCountClass
{
public:
    explicit Counted(int* alive) : m_alive(alive) { ++*m_alive; }
    ~Counted() override { --*m_alive; }

private:
    int* m_alive;
};

} // namespace

TEST(LegacyPropertyValue, TextFormsByType)
{
    // Holds one row: the type code passed in, the text, the type the value ends up with, and the
    // expected payload. The stored type can differ from the input: type 9 stores 1 for a number
    // and 6 for other text.
    struct Case
    {
        const char* what;
        int type;
        const wchar_t* text;
        int storedType;
        std::vector<unsigned char> bytes;
    };
    WqPartItem item;
    // The whole struct, padding included, is zeroed, so the byte comparison with the parsed item
    // does not depend on indeterminate padding.
    std::memset(static_cast<void*>(&item), 0, sizeof(item));
    item.stateId = 2;
    item.modelId = 1;
    item.geometryId = 3;
    item.partId = 4;
    item.itemIndex = 5;
    item.itemSubIndex = 6;
    // Non-numeric reference text is kept as a string, so "NULL" is expected as 16-bit units plus a
    // terminator.
    const std::vector<unsigned char> nullText = BytesOf<std::uint16_t>({'N', 'U', 'L', 'L', 0});
    // Some rows in the table: "1  2" gives 1, 0, 2, because the empty field between the two spaces
    // reads as 0. "1,2,3" has no spaces and gives all zeros. Colour 300 keeps only its low byte
    // (300 - 256 = 44). "12abc" reads as 12, but "1.5x" as a float gives 0. A result id without a
    // section gets section -1. Vector text passes through single precision.
    const Case cases[] = {
        {"vector", 4, L"1 2 3", 4, BytesOf<double>({1.0, 2.0, 3.0})},
        {"vector of single-precision values", 4, L"0.1 0.2 0.3",
         4, BytesOf<double>({double(0.1f), double(0.2f), double(0.3f)})},
        {"vector with commas", 4, L"1,2,3", 4, BytesOf<double>({0.0, 0.0, 0.0})},
        {"vector with two spaces", 4, L"1  2", 4, BytesOf<double>({1.0, 0.0, 2.0})},
        {"RGBA default text", 11, L"<1,0,1,1>", 11, BytesOf<float>({0.f, 0.f, 0.f, 0.f})},
        {"RGBA", 11, L"1 0 1 1", 11, BytesOf<float>({1.f, 0.f, 1.f, 1.f})},
        {"colour low bytes", 7, L"255 128 300", 7, {255, 128, 44}},
        {"boolean t", 3, L"t", 3, {1}},
        {"boolean Y", 3, L"Yes", 3, {1}},
        {"boolean 1", 3, L"1", 3, {1}},
        {"boolean n", 3, L"no", 3, {0}},
        {"boolean empty", 3, L"", 3, {0}},
        {"boolean blanks", 3, L"   ", 3, {0}},
        {"boolean 2", 3, L"2", 3, {0}},
        {"boolean WQ_TRUE", 3, L"WQ_TRUE", 3, {0}},
        {"integer with letters", 1, L"12abc", 1, BytesOf<std::int32_t>(12)},
        {"integer in spaces", 1, L" 7 ", 1, BytesOf<std::int32_t>(7)},
        {"float with a letter", 2, L"1.5x", 2, BytesOf<float>(0.f)},
        {"float exponent", 2, L"1e-6", 2, BytesOf<float>(1e-6f)},
        {"result id alone", 8, L"5", 8, BytesOf<std::int32_t>({5, -1})},
        {"result id and section", 8, L"5 3", 8, BytesOf<std::int32_t>({5, 3})},
        {"result id empty", 8, L"", 8, BytesOf<std::int32_t>({0, -1})},
        {"reference by number", 9, L"12", 1, BytesOf<std::int32_t>(12)},
        {"reference NULL", 9, L"NULL", 6, nullText},
        {"reference empty", 9, L"", 6, {0, 0}},
        {"string", 6, L"ab", 6, BytesOf<std::uint16_t>({'a', 'b', 0})},
        {"part item", 12, L"1 2 3 4 5 6", 12, BytesOf(item)},
    };
    for (const Case& c : cases) {
        WqPropertyValue v;
        v.SetId(42);
        // The value and its id are set once per row, and the id check after parsing shows that
        // parsing replaces the type and bytes but keeps the id.
        EXPECT_TRUE(v.WqLegacyPropertyXmlValue(WqString(c.text), c.type)) << c.what;
        EXPECT_EQ(v.GetType(), c.storedType) << c.what;
        EXPECT_EQ(Bytes(v), c.bytes) << c.what;
        EXPECT_EQ(v.GetId(), 42) << c.what;
    }

    WqPropertyValue v;
    // The six numbers are read in the order model, state, geometry, part, item index, sub-index,
    // so "1 2 3 4 5 6" gives modelId 1 and stateId 2.
    ASSERT_TRUE(v.WqLegacyPropertyXmlValue(WqString(L"1 2 3 4 5 6"), 12));
    const WqPartItem got = v.GetPartItem();
    EXPECT_EQ(got.stateId, 2);
    EXPECT_EQ(got.modelId, 1);
    EXPECT_EQ(got.itemSubIndex, 6);
    ASSERT_TRUE(v.WqLegacyPropertyXmlValue(WqString(L"0.1 0.2 0.3"), 4));
    // The x component equals 0.1 rounded to float and differs from the double 0.1, which confirms
    // the single-precision path.
    EXPECT_EQ(v.GetVector().x, double(0.1f));
    EXPECT_NE(v.GetVector().x, 0.1);
}

TEST(LegacyPropertyValue, RawAndUnknownTypesPrintAndLeaveTheValue)
{
    WqPropertyValue v;
    // The value is set to int 9 first, so the test can show that the calls below never change it.
    v.SetInt(9);
    bool result = false;
    EXPECT_EQ(Printed([&] { result = v.WqLegacyPropertyXmlValue(WqString(L"1"), 10); }),
              "Property WQ_PT_RAW not supported in Xml.\n");
    EXPECT_TRUE(result);
    // Type codes 13 and -1 print a message and return false.
    for (int type : {13, -1}) {
        EXPECT_EQ(Printed([&] { result = v.WqLegacyPropertyXmlValue(WqString(L"1"), type); }),
                  "Unknown property type\n");
        EXPECT_FALSE(result);
    }
    // Type 0 returns true without printing anything and leaves the stored int 9 and type 1 as they
    // were.
    EXPECT_EQ(Printed([&] { result = v.WqLegacyPropertyXmlValue(WqString(L"5"), 0); }), "");
    EXPECT_TRUE(result);
    EXPECT_EQ(v.GetType(), 1);
    EXPECT_EQ(v.GetInt(), 9);
}

TEST(LegacyPropertyValue, GettersStayInsideTheStoredBytesAndReferencesAreReleased)
{
    WqPropertyValue v;
    v.SetBool(true);
    EXPECT_TRUE(v.GetBool());
    // One stored byte: the wider layouts read nothing past it.
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetVector().z, 0.0);
    EXPECT_EQ(v.GetResultID(), WqResultID());
    EXPECT_EQ(v.GetPointer(), nullptr);
    // Even an empty string keeps its two-byte terminator in the payload.
    v.SetString(WqString(L""));
    EXPECT_EQ(Bytes(v), (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(v.GetString(), WqString(L""));
    v.SetString(WqString(L"Ab"));
    EXPECT_EQ(v.GetString(), WqString(L"Ab"));

    int alive = 0;
    {
        WqPropertyValue holder;
        auto* object = new Counted(&alive);
        holder.SetPointer(object);
        // After SetPointer the holder's reference is the only one on the fresh object.
        EXPECT_EQ(WqRefCountClass::GetRefCount(object), 1);
        EXPECT_EQ(holder.GetPointer(), object);
        holder.SetInt(3); // storing anything else releases the object
        EXPECT_EQ(alive, 0);
        // This second object stays alive until the holder leaves scope.
        holder.SetPointer(new Counted(&alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0); // and so does the value's end
}

TEST(LegacyPropertyGroup, ChildrenValuesAndContextLists)
{
    // The root is AddRef'd by hand and released at the end. Children passed to AddGroup end with a
    // reference count of 1, held by the root.
    auto* root = new WqLegacyPropertyGroupAPI;
    root->AddRef();
    EXPECT_EQ(root->GetClassType(), -1);
    EXPECT_EQ(root->GetId(), -1);

    auto add = [root](int id) {
        auto* g = new WqLegacyPropertyGroupAPI;
        g->SetId(id);
        EXPECT_TRUE(root->AddGroup(g));
        return g;
    };
    // A child with id -1 gets one more than the highest id so far, or 0 if there is none. After
    // ids 0, 5 and 2, the next such child gets 6.
    EXPECT_EQ(add(-1)->GetId(), 0); // the first child without an id
    add(5);
    add(2);
    EXPECT_EQ(add(-1)->GetId(), 6);
    EXPECT_EQ(root->GetNumGroups(), 4);
    EXPECT_EQ(WqRefCountClass::GetRefCount(root->GetGroup(1)), 1);
    EXPECT_EQ(root->GetGroup(4), nullptr);
    EXPECT_FALSE(root->AddGroup(nullptr));

    // With false, the value is always appended, so two values share id 7. FindPropertyValue and
    // GetPropertyBool answer from the first one, and passing true returns that first one instead
    // of adding.
    WqPropertyValue* first = root->AddPropertyValue(7, false);
    first->SetBool(true);
    WqPropertyValue* second = root->AddPropertyValue(7, false);
    second->SetBool(false);
    EXPECT_NE(first, second);
    EXPECT_EQ(root->GetNumPropertyValues(), 2);
    EXPECT_EQ(root->FindPropertyValue(7), first);
    EXPECT_TRUE(root->GetPropertyBool(7, false));
    EXPECT_FALSE(root->GetPropertyBool(8, false));
    EXPECT_TRUE(root->GetPropertyBool(8, true));
    EXPECT_EQ(root->AddPropertyValue(7, true), first);
    EXPECT_EQ(root->GetNumPropertyValues(), 2);
    // A value without bytes answers the default.
    root->AddPropertyValue(9, false);
    EXPECT_TRUE(root->GetPropertyBool(9, true));

    // Class type 119 sizes the context list to 4 entries, each with the value the test expects. An
    // index past the end answers the same value.
    root->SetClassType(119);
    ASSERT_EQ(root->GetNumContextIds(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(root->GetContextID(i), 2147483646);
    EXPECT_EQ(root->GetContextID(4), 2147483646);
    // SetContextList replaces the whole list, so the count drops to 2.
    root->SetContextList(WqIntArray(3, 4));
    EXPECT_EQ(root->GetNumContextIds(), 2);
    EXPECT_EQ(root->GetContextID(1), 4);
    // These codes have count -1 in the table below. They clear the list, but the class type is
    // still stored.
    for (int code : {106, 99, 130}) {
        root->SetClassType(code);
        EXPECT_EQ(root->GetNumContextIds(), 0) << code;
        EXPECT_EQ(root->GetClassType(), code);
    }

    root->RemoveAllGroups();
    root->RemoveAllPropertyValues();
    EXPECT_EQ(root->GetNumGroups(), 0);
    EXPECT_EQ(root->GetNumPropertyValues(), 0);
    root->Release();
}

TEST(LegacyPropertyGroup, ContextCountsAndUserIds)
{
    // Each class code is paired with the context count it should yield; -1 marks codes that give
    // no list.
    const std::map<int, int> counts = {{100, 1}, {104, 2}, {106, -1}, {108, 3}, {110, 4}, {111, 5},
                                       {119, 4}, {123, 3}, {129, 2},  {99, -1}, {130, -1}};
    for (const auto& [code, n] : counts)
        EXPECT_EQ(WqLegacyContextIdCount(code), n) << code;
    // These are the edges the test checks: 15900 through 16000 and 50000 upward are user ids, and
    // 15899, 16001, 49999, 0 and -1 are not.
    for (int id : {15899, 16001, 49999, 0, -1})
        EXPECT_FALSE(WqLegacyIsUserPropertyId(id)) << id;
    for (int id : {15900, 16000, 50000, 2147483647})
        EXPECT_TRUE(WqLegacyIsUserPropertyId(id)) << id;
}

TEST(LegacyPropertyRegistry, KeysResolveToTheirIdsAndTypes)
{
    const WqLegacyPropertyRegistry& registry = *WqGetLegacyPropertyRegistry();
    // The free function and Instance() return the same object.
    EXPECT_EQ(&registry, &WqLegacyPropertyRegistry::Instance());
    struct Case
    {
        const wchar_t* key;
        int id;
        int type;
    };
    // The key's second piece decides the type, as these rows show: PB 3, PT 11, PA 12, PG and PN
    // and PP 9, PM 5, PC 7, PI 1, PR 8, PV 4, PS 6, PF 2.
    const Case cases[] = {
        {L"WQ_PB_VS_SHOW_TITLE", 1002, 3},     {L"WQ_PT_VT_BACKGROUND_COLOR", 19008, 11},
        {L"WQ_PA_AN_NOTE_ANC_PART_ITEM", 20016, 12}, {L"WQ_PG_NC_POS_X_IMAGE", 23021, 9},
        {L"WQ_PM_NS_NAVIGATION_MATRIX", 4001, 5}, {L"WQ_PC_PA_DIFFUSE_FRONT", 16026, 7},
        {L"WQ_PI_CP_ASSOCIATED_CLIP_PLANE_ID", 13034, 1}, {L"WQ_PN_CU_NODES_PTR", 18008, 9},
        {L"WQ_PP_CU_PART_IFS_PTR", 18007, 9}, {L"WQ_PR_IV_MAP_VECTOR_RESULT_ID", 24006, 8},
        {L"WQ_PV_CP_NORMAL", 13003, 4},        {L"WQ_PS_CL_DESCRIPTION", 9016, 6},
        {L"WQ_PF_CS_PLANE_D", 10004, 2},
    };
    for (const Case& c : cases) {
        const WqLegacyPropertyDefinition* d = registry.Find(WqString(c.key));
        ASSERT_NE(d, nullptr) << WqString(c.key).GetAscii();
        EXPECT_EQ(d->id, c.id);
        EXPECT_EQ(d->type, c.type);
    }
    const WqLegacyPropertyDefinition* deprecated = registry.Find(WqString(L"WQ_PC_PA_DIFFUSE_FRONT"));
    // A deprecated entry keeps its key, id and type, but its description marks it and it has no
    // default value.
    EXPECT_EQ(deprecated->description, WqString(L"DEPRECATED"));
    EXPECT_TRUE(deprecated->defaultValue.IsEmpty());

    // Lookup needs an exact, case-sensitive match with no trimming, so neither a prefix nor an
    // extended key matches.
    for (const wchar_t* text : {L"wq_pb_vs_show_title", L" WQ_PB_VS_SHOW_TITLE", L"WQ_PB_VS_SHOW_TITLE ", L"",
                                L"WQ_PB_VS_SHOW_TITLEX"})
        EXPECT_EQ(registry.Find(WqString(text)), nullptr);

    // A text that shares a key's hash is still no key.
    const wchar_t twin[] = {L'W', L'Q', L'_', L'P', L'B', L'_', L'V', L'S', L'_', L'S', L'H', L'O',
                            L'W', L'_', L'T', L'I', 1, 0xC009, 0x44C5, 0};
    // This ASSERT confirms the shared hash first, so the next check really tests the comparison of
    // the full key rather than the hash alone.
    ASSERT_EQ(WqString(twin).GetHashValue(), WqString(L"WQ_PB_VS_SHOW_TITLE").GetHashValue());
    EXPECT_EQ(registry.Find(WqString(twin)), nullptr);
}

TEST(LegacyPropertyRegistry, HoldsEveryKeyOnceByGroup)
{
    const WqLegacyPropertyRegistry& registry = WqLegacyPropertyRegistry::Instance();
    // The shared registry holds 593 definitions.
    ASSERT_EQ(registry.GetCount(), 593);
    const std::map<std::string, int> expected = {
        {"VS", 107}, {"BG", 7},  {"AC", 11}, {"AF", 4},  {"NS", 12}, {"LT", 16}, {"FS", 13},
        {"SA", 13},  {"VA", 25}, {"CL", 34}, {"LL", 10}, {"CS", 5},  {"SE", 1},  {"FG", 20},
        {"CP", 17},  {"IS", 6},  {"PT", 15}, {"TA", 37}, {"TM", 9},  {"PA", 59}, {"MI", 21},
        {"CU", 7},   {"VT", 13}, {"AN", 65}, {"EP", 22}, {"EC", 7},  {"NC", 30}, {"IV", 7}};
    std::map<std::string, int> groups;
    std::set<int> ids, hashes;
    std::set<std::string> keys;
    int deprecated = 0;
    for (int i = 0; i < registry.GetCount(); ++i) {
        const WqLegacyPropertyDefinition* d = registry.GetAt(i);
        WqString key = d->key;
        const std::string text = key.GetAscii();
        // Every key begins with six characters such as "WQ_PB_", so characters 6 and 7 are the
        // group token, for example VS.
        groups[text.substr(6, 2)]++;
        ids.insert(d->id);
        hashes.insert(d->hash);
        keys.insert(text);
        // The stored hash must equal the key's own hash, and the three set sizes below show that
        // ids, hashes and keys are all distinct.
        EXPECT_EQ(d->hash, key.GetHashValue()) << text;
        EXPECT_GE(d->type, 1) << text;
        EXPECT_LE(d->type, 12) << text;
        // All registry types lie in 1..12, and none is 10, the type that only prints a notice when
        // parsed from text.
        EXPECT_NE(d->type, 10) << text;
        EXPECT_EQ(registry.Find(key), d) << text;
        deprecated += d->description == WqString(L"DEPRECATED");
    }
    EXPECT_EQ(groups, expected);
    EXPECT_EQ(ids.size(), 593u);
    EXPECT_EQ(hashes.size(), 593u);
    EXPECT_EQ(keys.size(), 593u);
    EXPECT_EQ(deprecated, 9);
}

TEST(LegacyPropertyRegistry, TheTypeTokenIsTheKeysSecondPiece)
{
    // This local registry is separate from the shared instance.
    WqLegacyPropertyRegistry registry;
    // ResolveTypes replaces the 7 passed in with the type from the key's second piece. PB gives 3
    // and PI gives 1, while a key with no underscore or a lowercase token gets 0.
    registry.AddDefinition(1, 7, WqString(L"WQ_PB_X"), WqString(L""), WqString(L""));
    registry.AddDefinition(2, 7, WqString(L"WQ_PI"), WqString(L""), WqString(L""));
    registry.AddDefinition(3, 7, WqString(L"NOUNDERSCORE"), WqString(L""), WqString(L""));
    registry.AddDefinition(4, 7, WqString(L"WQ_pb_X"), WqString(L""), WqString(L""));
    registry.AddDefinition(5, 0, WqString(L"WQ_PB_X"), WqString(L""), WqString(L""));
    registry.ResolveTypes();
    EXPECT_EQ(registry.GetAt(0)->type, 3);
    EXPECT_EQ(registry.GetAt(1)->type, 1);
    EXPECT_EQ(registry.GetAt(2)->type, 0);
    EXPECT_EQ(registry.GetAt(3)->type, 0);
    // With a repeated key, Find returns the first definition added, id 1 rather than 5.
    EXPECT_EQ(registry.Find(WqString(L"WQ_PB_X"))->id, 1); // the first of a repeated key
}

} // namespace wq_legacy_property_test
