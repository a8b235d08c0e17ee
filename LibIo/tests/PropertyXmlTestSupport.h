#pragma once
// A test-side reader of the XML that the property serializer writes: values, sets and
// collections are read back into foundation objects to compare them with what was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/properties/gznVariant.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlElement.h"

namespace gzntest {

using gzn::String;
using gzn::Variant;
using gzn::XmlElement;

// The printed document parsed again, as a reader of the written file sees it.
inline gzn::ref<gzn::XmlDocument> reparse(const gzn::XmlDocument& doc)
{
    gzn::Array<unsigned char> bytes;
    doc.getAsRawData(bytes);
    gzn::ref<gzn::XmlDocument> again = gzn::XmlDocument::create();
    EXPECT_TRUE(again->setFromRawData(bytes));
    return again;
}

inline std::vector<double> numbers(const String& text)
{
    std::vector<double> result;
    for (const String& token : text.split(String(" ")))
        result.push_back(std::stod(token.toStdString()));
    return result;
}

// Reads one value element back into a variant (test-side reader of the written form).
inline Variant readValue(const XmlElement& e)
{
    const String name = e.name();
    const String text = e.valueText();
    if (name == String("Int"))
        return Variant(std::stoi(text.toStdString()));
    if (name == String("UInt"))
        return Variant(static_cast<unsigned int>(std::stoul(text.toStdString())));
    if (name == String("Double"))
        return Variant(std::stod(text.toStdString()));
    if (name == String("Float"))
        return Variant(std::stof(text.toStdString()));
    if (name == String("Bool"))
        return Variant(text == String("true"));
    if (name == String("Vec3d")) {
        const std::vector<double> v = numbers(text);
        return Variant(gzn::Vec3d(v.at(0), v.at(1), v.at(2)));
    }
    if (name == String("Color3f")) {
        const std::vector<double> v = numbers(text);
        return Variant(gzn::Color3f(float(v.at(0)), float(v.at(1)), float(v.at(2))));
    }
    if (name == String("String"))
        return Variant(text);
    if (name == String("Array")) {
        std::vector<Variant> items;
        for (const XmlElement* c = e.firstChildElement(); c; c = c->nextSiblingElement())
            items.push_back(readValue(*c));
        return Variant(items);
    }
    ADD_FAILURE() << "unexpected element " << name.toStdString();
    return Variant();
}

inline bool sameVariant(const Variant& a, const Variant& b)
{
    if (a.type() != b.type())
        return false;
    if (a.type() == Variant::ARRAY) {
        const std::vector<Variant> x = a.getArray();
        const std::vector<Variant> y = b.getArray();
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!sameVariant(x[i], y[i]))
                return false;
        }
        return true;
    }
    return a.data() == b.data();
}

// A "PropertySetCollection" element read back set by set and value by value.
inline gzn::ref<gzn::PropertySetCollection> readCollection(const XmlElement& collectionElement)
{
    gzn::ref<gzn::PropertySetCollection> collection(new gzn::PropertySetCollection());
    for (const XmlElement* xmlSet = collectionElement.firstChildElement(String("PropertySet")); xmlSet;
         xmlSet = xmlSet->nextSiblingElement(String("PropertySet"))) {
        gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(xmlSet->getAttributeString(String("classType"))));
        for (const XmlElement* e = xmlSet->firstChildElement(); e; e = e->nextSiblingElement())
            set->setValue(e->getAttributeString(String("key")), readValue(*e));
        collection->addPropertySet(set.p());
    }
    return collection;
}

} // namespace gzntest
