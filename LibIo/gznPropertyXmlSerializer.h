#pragma once
// Writes property sets, their collections and variants as XML elements under a parent.
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/properties/gznVariant.h"
#include "LibCore/xml/gznXmlElement.h"

namespace gzn {

class PropertyXmlSerializer
{
public:
    // "PropertySetCollection" with one "PropertySet" per set, in collection order.
    static void toXml(const PropertySetCollection& collection, XmlElement* parent);
    // "PropertySet" with "classType" and one value element (with "key") per valid value.
    static void toXml(const PropertySet& propertySet, XmlElement* parent);
    // The value element of one variant; null for an invalid variant.
    static XmlElement* toXml(const Variant& variant, XmlElement* parent);
};

} // namespace gzn
