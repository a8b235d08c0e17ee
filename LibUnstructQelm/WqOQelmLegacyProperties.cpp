/*
 * Reads a legacy properties XML document into a tree of legacy property groups.
 * WqLegacyPropertyXmlRead resets the collection first. For each group element it creates a group,
 * adds it to the collection, sets its class type, id and optional context list, and passes the
 * element to WqLegacyPropertyXmlReadProperties. That function looks each property id up in the
 * settings-key registry and converts the text with the registered type. An id that is not
 * registered is kept only as a user property number, and its type is then read from the text
 * itself.
 */
#include "LibUnstructQelm/WqOQelmLegacyProperties.h"

#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlElement.h"
#include "LibUnstructGrid/legacy/WqLegacyProperty.h"
#include "LibUnstructGrid/legacy/WqLegacyPropertyRegistry.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"

#include <new>

namespace {

WqString Attribute(const gzn::XmlElement* element, const char* name)
{
    return WqString(element->getAttributeString(gzn::String(name)));
}

} // namespace

int WqLegacyContextTypeFromName(const WqString& name)
{
    // Searched in order, and the first exact match gives the class type.
    static const struct
    {
        const wchar_t* name;
        int type;
    } contexts[] = {
        {L"WQ_CT_VIEW_CASE", 100},
        {L"WQ_CT_VIEW_SETTINGS", 101},
        {L"WQ_CT_BACKGROUND", 102},
        {L"WQ_CT_ANIMATION_CONTROL", 103},
        {L"WQ_CT_ANIMATION_FRAME", 104},
        {L"WQ_CT_NAVIGATION_SETUP", 105},
        {L"WQ_CT_FRAME_SET_ATTRIBUTES", 107},
        {L"WQ_CT_SCALAR_SETTINGS", 108},
        {L"WQ_CT_VECTOR_SETTINGS", 109},
        {L"WQ_CT_COLOR_LEGEND_SETTINGS", 110},
        {L"WQ_CT_COLOR_LEGEND_LEVEL", 111},
        {L"WQ_CT_CLIPPING_SETTINGS", 112},
        {L"WQ_CT_SET_ATTRIBUTES", 113},
        {L"WQ_CT_FRAME_GENERATOR_SETTINGS", 114},
        {L"WQ_CT_CUTPLANE", 115},
        {L"WQ_CT_ISO_SURFACE", 116},
        {L"WQ_CT_PARTICLE_TRACE", 117},
        {L"WQ_CT_PARTICLE_TRACE_ATTRIBUTES", 118},
        {L"WQ_CT_PART_ATTRIBUTES", 119},
        {L"WQ_CT_MIRROR_SETTINGS", 120},
        {L"WQ_CT_CUT_SURFACE", 121},
        {L"WQ_CT_VIEW_TEXT", 122},
        {L"WQ_CT_ANNOTATION", 123},
        {L"WQ_CT_PARTICLE_TRACE_METHOD", 124},
        {L"WQ_CT_EMBEDDED_2D_PLOT", 125},
        {L"WQ_CT_EMBEDDED_2D_PLOT_CURVE", 126},
        {L"WQ_CT_NAVIGATION_CUBE", 127},
        {L"WQ_CT_LIGHTING", 128},
        {L"WQ_CT_ISO_VOLUME", 129},
    };
    for (const auto& c : contexts)
        if (name == c.name)
            return c.type;
    // Any other name is read as a number, so a document can give the class type directly, such as
    // "115".
    return name.ToInt(0);
}

bool WqLegacyPropertyXmlReadProperties(const gzn::XmlElement* element, WqLegacyPropertyGroupAPI* group)
{
    if (!element || !group)
        return false;
    const WqLegacyPropertyRegistry& registry = WqLegacyPropertyRegistry::Instance();
    for (const gzn::XmlElement* p = element->firstChildElement(gzn::String("Property")); p;
         p = p->nextSiblingElement(gzn::String("Property"))) {
        const WqString id = Attribute(p, "ID");
        const WqString text = Attribute(p, "Value");
        // A registered id is stored under the definition's id and converted with the definition's
        // type.
        if (const WqLegacyPropertyDefinition* definition = registry.Find(id)) {
            WqPropertyValue* value = group->AddPropertyValue(definition->id, false);
            if (!value)
                return false;
            value->SetId(definition->id);
            value->WqLegacyPropertyXmlValue(text, definition->type);
            continue;
        }
        // An unregistered id must parse as a user property number; any other id is dropped.
        const int number = id.ToInt(0);
        if (!WqLegacyIsUserPropertyId(number))
            continue;
        WqPropertyValue* value = group->AddPropertyValue(number, false);
        if (!value)
            return false;
        value->SetId(number);
        // "type:value"; without a colon the whole text is the type and the value is empty.
        const int colon = text.Find(L':');
        const WqString typeText = colon >= 0 ? text.Left(colon) : text;
        const WqString valueText = colon >= 0 ? text.Mid(colon + 1) : WqString(L"");
        // For example, "3:12.5" gives type 3 and value "12.5". If the text before the colon is not
        // a number, the type falls back to WQ_PT_STRING.
        value->WqLegacyPropertyXmlValue(valueText, typeText.ToInt(WQ_PT_STRING));
    }
    return true;
}

bool WqLegacyPropertyXmlRead(const gzn::XmlDocument& document, WqLegacyPropertyGroupAPI* collection)
{
    if (!collection)
        return false;
    // Clearing first means that reading twice into one collection does not duplicate groups. A
    // document without the expected root then leaves the collection empty and returns true.
    collection->RemoveAllGroups();
    collection->RemoveAllPropertyValues();
    collection->SetId(1);
    collection->SetClassType(100);

    const gzn::XmlElement* root = document.getRootElement(gzn::String("WqPropertyGroupAPICollection"));
    if (!root)
        return true;
    for (const gzn::XmlElement* g = root->firstChildElement(gzn::String("WqPropertyGroupAPI")); g;
         g = g->nextSiblingElement(gzn::String("WqPropertyGroupAPI"))) {
        auto* group = new (std::nothrow) WqLegacyPropertyGroupAPI;
        if (!group)
            return false;
        // AddRef and Release surround AddGroup, and the group is still used after Release, so this
        // depends on the collection holding its own reference.
        group->AddRef();
        const bool added = collection->AddGroup(group);
        group->Release();
        if (!added)
            return false;
        group->SetClassType(WqLegacyContextTypeFromName(Attribute(g, "WqClassType")));
        // A missing or non-numeric ID gives -1.
        group->SetId(Attribute(g, "ID").ToInt(-1));
        if (const gzn::XmlElement* list = g->firstChildElement(gzn::String("Contextlist"))) {
            WqIntArray ids;
            // A list that is empty or cannot be read leaves the group's context list as it was
            // when the group was created.
            if (QelmBlockReadIntList(list, &ids) && ids.GetCount() > 0)
                group->SetContextList(ids);
        }
        // A group whose values cannot all be appended keeps what it read; the next group
        // is still read.
        WqLegacyPropertyXmlReadProperties(g, group);
    }
    return true;
}
