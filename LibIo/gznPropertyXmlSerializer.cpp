/*
 * Turns property data into XML elements below a caller's parent. A collection becomes one element
 * holding one element per set, and a set holds one element per valid value, with the value's key
 * as an attribute. Each variant becomes an element named after its type, with the value as text.
 * The three toXml overloads call one another in that order, and arrays recurse into the variant
 * overload. Null parents, null sets and invalid values fail a check and are then skipped, so the
 * output can hold fewer entries than the input.
 */
#include "LibIo/gznPropertyXmlSerializer.h"

#include "LibCore/gznAssert.h"

namespace gzn {

namespace {

// Doubles keep 15 significant digits, floats the default 6.
String doubleText(double value)
{
    return String::number(value, 'g', 15);
}

String floatText(float value)
{
    return String::number(static_cast<double>(value), 'g', -1);
}

String vec3dText(const Variant& variant)
{
    GZN_ASSERT(variant.type() == Variant::VEC3D);
    const Vec3d v = variant.getVec3d();
    // The components are separated by single spaces, so a reader can split the text on " " into
    // three numbers.
    return doubleText(v.x) + String(" ") + doubleText(v.y) + String(" ") + doubleText(v.z);
}

String color3fText(const Variant& variant)
{
    GZN_ASSERT(variant.type() == Variant::COLOR3F);
    const Color3f c = variant.getColor3f();
    return floatText(c.r()) + String(" ") + floatText(c.g()) + String(" ") + floatText(c.b());
}

} // namespace

void PropertyXmlSerializer::toXml(const PropertySetCollection& collection, XmlElement* parent)
{
    GZN_ASSERT(parent);
    if (!parent)
        return;
    XmlElement* xmlPropSetColl = parent->addChildElement(String("PropertySetCollection"));
    GZN_ASSERT(xmlPropSetColl);
    if (!xmlPropSetColl)
        return;
    const std::size_t n = collection.count();
    // Sets are written in index order, so the XML keeps the collection's order.
    for (std::size_t i = 0; i < n; ++i) {
        const PropertySet* ps = collection.propertySet(i);
        GZN_ASSERT(ps);
        if (ps)
            toXml(*ps, xmlPropSetColl);
    }
}

void PropertyXmlSerializer::toXml(const PropertySet& propertySet, XmlElement* parent)
{
    GZN_ASSERT(parent);
    if (!parent)
        return;
    XmlElement* xmlPropSet = parent->addChildElement(String("PropertySet"));
    GZN_ASSERT(xmlPropSet);
    if (!xmlPropSet)
        return;
    xmlPropSet->setAttributeString(String("classType"), propertySet.classType());

    // Keys and values come as two lists paired by index; if their lengths differ the check fires
    // and only the shorter length is written.
    const std::vector<String> keys = propertySet.keys();
    const std::vector<Variant> values = propertySet.values();
    const std::size_t numKeyValues = keys.size();
    GZN_ASSERT(numKeyValues == values.size());
    const std::size_t n = numKeyValues < values.size() ? numKeyValues : values.size();
    for (std::size_t i = 0; i < n; ++i) {
        // An invalid value gets no element at all, so its key is missing from the output.
        if (!values[i].isValid())
            continue;
        XmlElement* xmlKeyValueElement = toXml(values[i], xmlPropSet);
        GZN_ASSERT(xmlKeyValueElement);
        if (xmlKeyValueElement)
            xmlKeyValueElement->setAttributeString(String("key"), keys[i]);
    }
}

XmlElement* PropertyXmlSerializer::toXml(const Variant& variant, XmlElement* parent)
{
    GZN_ASSERT(variant.isValid());
    GZN_ASSERT(parent);
    // A null result tells the set overload that no element exists, so it skips the key.
    if (!parent || !variant.isValid())
        return nullptr;
    switch (variant.type()) {
    case Variant::INT:
        return parent->addChildElement(String("Int"), String::number(variant.getInt()));
    case Variant::UINT:
        return parent->addChildElement(String("UInt"), String::number(variant.getUInt()));
    case Variant::DOUBLE:
        return parent->addChildElement(String("Double"), doubleText(variant.getDouble()));
    case Variant::FLOAT:
        return parent->addChildElement(String("Float"), floatText(variant.getFloat()));
    case Variant::BOOL:
        return parent->addChildElement(String("Bool"), String(variant.getBool() ? "true" : "false"));
    case Variant::VEC3D:
        return parent->addChildElement(String("Vec3d"), vec3dText(variant));
    case Variant::COLOR3F:
        return parent->addChildElement(String("Color3f"), color3fText(variant));
    case Variant::STRING:
        return parent->addChildElement(String("String"), variant.getString());
    case Variant::ARRAY: {
        const Variant& arrayVariant = variant;
        XmlElement* xmlArray = parent->addChildElement(String("Array"));
        GZN_ASSERT(arrayVariant.type() == Variant::ARRAY);
        if (!xmlArray)
            return nullptr;
        const std::vector<Variant> items = arrayVariant.getArray();
        // Invalid items are left out, so the array element can have fewer children than the
        // variant has items; nested arrays recurse.
        for (const Variant& item : items) {
            if (item.isValid())
                toXml(item, xmlArray);
        }
        return xmlArray;
    }
    default:
        // A type without a case yields no element after the failure is reported.
        GZN_FAIL("Unhandled variant type");
        return nullptr;
    }
}

} // namespace gzn
