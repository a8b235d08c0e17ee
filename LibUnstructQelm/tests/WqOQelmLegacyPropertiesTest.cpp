/*
 * Tests WqLegacyPropertyXmlRead, which fills a property group collection from an XML document,
 * along with the name-to-code lookup for context types. Each test builds its XML as text, parses
 * it with Parse and reads it through the Read fixture. Read first puts a value and a group into
 * the collection, so every test also checks that reading replaces what was there. The checks cover
 * class types and ids, context lists, the conversion of property value text by key type, repeated
 * and numbered keys, unsupported types, and one group for every known context.
 */
#include "LibUnstructQelm/WqOQelmLegacyProperties.h"

#include "LibCore/gznArray.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace wq_o_qelm_legacy_properties_test {

namespace {

// Copies the text bytes into a gzn::Array for setFromRawData; a parse failure is recorded as a
// test failure, but the document is still returned.
gzn::ref<gzn::XmlDocument> Parse(const std::string& text)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    EXPECT_TRUE(doc->setFromRawData(gzn::Array<unsigned char>(bytes)));
    return doc;
}

// The collection read from the groups given inside the root element.
struct Read
{
    explicit Read(const std::string& groups, const char* root = "WqPropertyGroupAPICollection")
    {
        // Holds a reference on the new collection; the destructor's Release balances it.
        collection->AddRef();
        // Something to clear first.
        collection->AddPropertyValue(3, false);
        collection->AddGroup(new WqLegacyPropertyGroupAPI);
        const auto doc = Parse(std::string("<") + root + ">" + groups + "</" + root + ">");
        // ok is the reader's own result; the collection is inspected separately.
        ok = WqLegacyPropertyXmlRead(*doc, collection);
    }
    ~Read() { collection->Release(); }
    WqLegacyPropertyGroupAPI* group(int i) const { return collection->GetGroup(i); }

    WqLegacyPropertyGroupAPI* collection = new WqLegacyPropertyGroupAPI;
    bool ok = false;
};

} // namespace

TEST(LegacyPropertyXml, ContextNames)
{
    // Only exact upper-case names map to codes; digit text is taken as the number itself;
    // lower-case or empty text gives 0.
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"WQ_CT_ISO_VOLUME")), 129);
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"WQ_CT_VIEW_CASE")), 100);
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"WQ_CT_LIGHTING")), 128);
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"117")), 117);
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"wq_ct_cutplane")), 0);
    EXPECT_EQ(WqLegacyContextTypeFromName(WqString(L"")), 0);
}

TEST(LegacyPropertyXml, AnEmptyOrForeignDocumentGivesAnEmptyCollection)
{
    // Both an empty known root and an unknown root read successfully. Either way the collection's
    // groups and values are cleared, and its id and class type are set to 1 and 100.
    for (const char* root : {"WqPropertyGroupAPICollection", "Other"}) {
        const Read r("", root);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.collection->GetNumGroups(), 0) << root;
        EXPECT_EQ(r.collection->GetNumPropertyValues(), 0) << root;
        EXPECT_EQ(r.collection->GetId(), 1);
        EXPECT_EQ(r.collection->GetClassType(), 100);
    }
    const auto doc = Parse("<WqPropertyGroupAPICollection/>");
    // A null collection makes the read fail.
    EXPECT_FALSE(WqLegacyPropertyXmlRead(*doc, nullptr));
}

TEST(LegacyPropertyXml, GroupsContextListsAndProperties)
{
    const Read r(R"(
      <WqPropertyGroupAPI WqClassType="WQ_CT_CUTPLANE" ID="4">
        <Contextlist><Value0>7</Value0><Value1>3</Value1></Contextlist>
        <Property ID="WQ_PV_CP_POSITION" Value="1 2 3"/>
        <Property ID="WQ_PV_CP_NORMAL" Value="0 0 1"/>
        <Property ID="WQ_PB_CP_COMPUTE_GRID" Value="true"/>
        <Property ID="WQ_PR_CP_MAP_SCALAR_RES_ID" Value="5 2"/>
        <Property ID="WQ_PB_CP_COMPUTE_GRID" Value="0"/>
        <Property ID="15950" Value="2:1.5 7"/>
        <Property ID="15899" Value="1:3"/>
        <Property ID="50000" Value="1"/>
        <Property ID="60000" Value=":x"/>
        <Property ID="WQ_PX_UNKNOWN" Value="1"/>
      </WqPropertyGroupAPI>
      <WqPropertyGroupAPI WqClassType="119">
        <Contextlist/>
        <Property ID="WQ_PB_PA_VISIBLE" Value="F"/>
        <Property ID="WQ_PC_PA_PART_COLOR" Value="10 20 30"/>
      </WqPropertyGroupAPI>
      <WqPropertyGroupAPI WqClassType="wq_ct_cutplane" ID="x"/>)");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.collection->GetNumGroups(), 3);
    // The value that Read added before reading is gone.
    EXPECT_EQ(r.collection->GetNumPropertyValues(), 0);

    const WqLegacyPropertyGroupAPI* cut = r.group(0);
    // WQ_CT_CUTPLANE maps to 115.
    EXPECT_EQ(cut->GetClassType(), 115);
    EXPECT_EQ(cut->GetId(), 4);
    ASSERT_EQ(cut->GetNumContextIds(), 2);
    EXPECT_EQ(cut->GetContextID(0), 7);
    EXPECT_EQ(cut->GetContextID(1), 3);
    // Eight values: the four named keys, the repeated COMPUTE_GRID, and 15950, 50000 and 60000;
    // the "1:3" entry and the WQ_PX_UNKNOWN key add nothing.
    EXPECT_EQ(cut->GetNumPropertyValues(), 8);
    // The vector text "1 2 3" is split into x, y, z, so y is 2.
    EXPECT_EQ(cut->FindPropertyValue(13002)->GetVector().y, 2.0);
    EXPECT_EQ(cut->FindPropertyValue(13003)->GetVector().z, 1.0);
    // "5 2" gives a result id built from 5 and 2.
    EXPECT_EQ(cut->FindPropertyValue(13004)->GetResultID(), WqResultID(5, 2));
    // A repeated key appends a value of its own; the first one answers.
    EXPECT_TRUE(cut->GetPropertyBool(13006, false));
    // A numbered property takes its type from before the colon.
    const WqPropertyValue* user = cut->FindPropertyValue(15950);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetType(), 2);
    EXPECT_EQ(user->GetFloat(), 0.0f); // "1.5 7" is not one float
    // The "1:3" entry was not stored.
    EXPECT_EQ(cut->FindPropertyValue(15899), nullptr);
    // Without a colon the whole text is the type code and the value text is empty.
    EXPECT_EQ(cut->FindPropertyValue(50000)->GetType(), 1);
    EXPECT_EQ(cut->FindPropertyValue(50000)->GetInt(), 0);
    // An empty type code is a string.
    EXPECT_EQ(cut->FindPropertyValue(60000)->GetType(), 6);
    // The text after the colon becomes the string.
    EXPECT_EQ(cut->FindPropertyValue(60000)->GetString(), WqString(L"x"));

    // An empty context list in the document leaves the class type's unset ids.
    const WqLegacyPropertyGroupAPI* part = r.group(1);
    EXPECT_EQ(part->GetClassType(), 119);
    ASSERT_EQ(part->GetNumContextIds(), 4);
    EXPECT_EQ(part->GetContextID(3), 2147483646);
    // "F" reads as false, so the true default is not returned.
    EXPECT_FALSE(part->GetPropertyBool(16001, true));
    const WqColorRGB color = part->FindPropertyValue(16056)->GetColor();
    EXPECT_EQ(color.green, 20);
    // Without an "ID" the group keeps -1; the added id is replaced by it.
    EXPECT_EQ(part->GetId(), -1);

    // Lower-case class names fall back to 0, a non-numeric ID leaves -1, and such a group gets no
    // context ids.
    EXPECT_EQ(r.group(2)->GetClassType(), 0);
    EXPECT_EQ(r.group(2)->GetId(), -1);
    EXPECT_EQ(r.group(2)->GetNumContextIds(), 0);
}

TEST(LegacyPropertyXml, AValueThePartTypesMayNotHoldStaysUnset)
{
    // The reader reports unsupported types on stdout, so the output is captured and matched
    // exactly.
    testing::internal::CaptureStdout();
    const Read r(R"(<WqPropertyGroupAPI WqClassType="101" ID="1">
        <Property ID="50001" Value="10:abc"/><Property ID="50002" Value="13:1"/></WqPropertyGroupAPI>)");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Property WQ_PT_RAW not supported in Xml.\nUnknown property type\n");
    ASSERT_EQ(r.collection->GetNumGroups(), 1);
    // Both entries are still appended, but with type 0 because their text was not converted.
    EXPECT_EQ(r.group(0)->GetNumPropertyValues(), 2);
    EXPECT_EQ(r.group(0)->FindPropertyValue(50001)->GetType(), 0);
    EXPECT_EQ(r.group(0)->FindPropertyValue(50002)->GetType(), 0);
}

TEST(LegacyPropertyXml, ADocumentOfEveryContext)
{
    struct Context
    {
        const char* name;
        int code;
        int ids;
        const char* key; // a key of the context's settings group, with a value text
        const char* value;
        int id;
    };
    // Each row holds a context name, its class code, the number of context ids that class type
    // gets, and one key with value text and the numeric id it maps to.
    const Context contexts[] = {
        {"WQ_CT_VIEW_CASE", 100, 1, "WQ_PS_VS_VIEW_TITLE", "Case", 1001},
        {"WQ_CT_VIEW_SETTINGS", 101, 1, "WQ_PB_VS_SHOW_TITLE", "1", 1002},
        {"WQ_CT_BACKGROUND", 102, 1, "WQ_PI_BG_TYPE", "3", 2001},
        {"WQ_CT_ANIMATION_CONTROL", 103, 1, "WQ_PI_AC_NUM_ANIMATION_FRAMES", "12", 3001},
        {"WQ_CT_ANIMATION_FRAME", 104, 2, "WQ_PI_AF_FRAME_INDEX", "2", 3502},
        {"WQ_CT_NAVIGATION_SETUP", 105, 1, "WQ_PV_NS_EYE_POINT", "0 0 10", 4009},
        {"WQ_CT_FRAME_SET_ATTRIBUTES", 107, 1, "WQ_PC_FS_UNDEFORMED_COLOR", "0 0 255", 6004},
        {"WQ_CT_SCALAR_SETTINGS", 108, 3, "WQ_PB_SA_FILTER", "y", 7002},
        {"WQ_CT_VECTOR_SETTINGS", 109, 3, "WQ_PF_VA_ARROW_SIZE", "0.5", 8002},
        {"WQ_CT_COLOR_LEGEND_SETTINGS", 110, 4, "WQ_PI_CL_NUM_LEVELS", "8", 9001},
        {"WQ_CT_COLOR_LEGEND_LEVEL", 111, 5, "WQ_PS_LL_LEVEL_NAME", "low", 9508},
        {"WQ_CT_CLIPPING_SETTINGS", 112, 2, "WQ_PF_CS_PLANE_A", "1", 10001},
        {"WQ_CT_SET_ATTRIBUTES", 113, 2, "WQ_PC_SE_SET_COLOR", "1 2 3", 11001},
        {"WQ_CT_FRAME_GENERATOR_SETTINGS", 114, 1, "WQ_PR_FG_FRINGE_RESULT_ID", "4", 12007},
        {"WQ_CT_CUTPLANE", 115, 2, "WQ_PV_CP_NORMAL", "0 1 0", 13003},
        {"WQ_CT_ISO_SURFACE", 116, 2, "WQ_PF_IS_ISO_SCALAR_VALUE", "2.5", 14002},
        {"WQ_CT_PARTICLE_TRACE", 117, 2, "WQ_PR_PT_TRACE_VECTOR_ID", "6", 15007},
        {"WQ_CT_PARTICLE_TRACE_ATTRIBUTES", 118, 2, "WQ_PB_TA_SHOW_TRACE", "t", 15501},
        {"WQ_CT_PART_ATTRIBUTES", 119, 4, "WQ_PI_PA_DRAW_STYLE", "1", 16002},
        {"WQ_CT_MIRROR_SETTINGS", 120, 1, "WQ_PB_MI_ENABLE_MIRRORING", "1", 17001},
        {"WQ_CT_CUT_SURFACE", 121, 2, "WQ_PN_CU_NODES_PTR", "77", 18008},
        {"WQ_CT_VIEW_TEXT", 122, 2, "WQ_PT_VT_BACKGROUND_COLOR", "1 0 1 1", 19008},
        {"WQ_CT_ANNOTATION", 123, 3, "WQ_PA_AN_NOTE_ANC_PART_ITEM", "1 2 3 4 5 6", 20016},
        {"WQ_CT_PARTICLE_TRACE_METHOD", 124, 3, "WQ_PF_TM_M_TIME_STEP", "0.25", 15754},
        {"WQ_CT_EMBEDDED_2D_PLOT", 125, 2, "WQ_PS_EP_TITLE", "Plot", 21001},
        {"WQ_CT_EMBEDDED_2D_PLOT_CURVE", 126, 3, "WQ_PI_EC_2DPLOT_BLOCK_ID", "9", 22004},
        {"WQ_CT_NAVIGATION_CUBE", 127, 1, "WQ_PB_NC_ENABLE", "0", 23001},
        {"WQ_CT_LIGHTING", 128, 1, "WQ_PV_LT_SH_SUN_DIRECTION", "0 0 -1", 5203},
        {"WQ_CT_ISO_VOLUME", 129, 2, "WQ_PF_IV_ISO_SCALAR_MAX_VALUE", "3", 24003},
    };
    std::string groups;
    for (const Context& c : contexts)
        groups += std::string("<WqPropertyGroupAPI WqClassType=\"") + c.name + "\" ID=\"" + std::to_string(c.code) +
                  "\"><Property ID=\"" + c.key + "\" Value=\"" + c.value + "\"/></WqPropertyGroupAPI>";
    const Read r(groups);
    ASSERT_EQ(r.collection->GetNumGroups(), static_cast<int>(std::size(contexts)));
    for (int i = 0; i < r.collection->GetNumGroups(); ++i) {
        const Context& c = contexts[i];
        const WqLegacyPropertyGroupAPI* g = r.group(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(g->GetClassType(), c.code);
        EXPECT_EQ(g->GetId(), c.code);
        EXPECT_EQ(g->GetNumContextIds(), c.ids);
        const WqPropertyValue* v = g->FindPropertyValue(c.id);
        ASSERT_NE(v, nullptr);
        // The value read back equals the value the text converts to by the key's type.
        WqPropertyValue expected;
        expected.WqLegacyPropertyXmlValue(WqString(c.value), v->GetType());
        EXPECT_GT(v->GetType(), 0);
        ASSERT_EQ(v->GetData().GetCount(), expected.GetData().GetCount());
        EXPECT_EQ(0, std::memcmp(v->GetData().GetData(), expected.GetData().GetData(),
                                 static_cast<std::size_t>(v->GetData().GetCount())));
    }
    EXPECT_EQ(r.group(1)->GetPropertyBool(1002, false), true);
    EXPECT_EQ(r.group(4)->FindPropertyValue(3502)->GetInt(), 2);
    EXPECT_EQ(r.group(5)->FindPropertyValue(4009)->GetVector().z, 10.0);
    EXPECT_EQ(r.group(20)->FindPropertyValue(18008)->GetType(), 1); // a node block referenced by number
    // The six numbers "1 2 3 4 5 6" fill the part item, and its stateId reads back as 2.
    EXPECT_EQ(r.group(22)->FindPropertyValue(20016)->GetPartItem().stateId, 2);
}

} // namespace wq_o_qelm_legacy_properties_test
