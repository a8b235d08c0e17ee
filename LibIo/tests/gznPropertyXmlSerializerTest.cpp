/*
 * Tests of PropertyXmlSerializer::toXml: the exact printed text of a collection, a property set
 * that must read back equal after printing and reparsing, and the single-variant overload's null
 * and extreme-value cases. The golden test fixes element order, number precision and which values
 * are dropped. The round-trip test walks the reparsed children alongside keys() and values(),
 * skipping invalid values the same way the serializer drops them. The reparse, readValue and
 * sameVariant helpers come from the test support header.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/gznAssert.h"
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibIo/gznPropertyXmlSerializer.h"
#include "LibIo/tests/PropertyXmlTestSupport.h"

namespace gzn_property_xml_serializer_test {

using gzn::String;
using gzn::Variant;
using gzn::XmlElement;
using gzntest::readValue;
using gzntest::reparse;
using gzntest::sameVariant;

namespace {

// Renders the whole document, declaration and tab indentation included, so the golden comparison
// sees exactly the bytes that would be written out.
std::string rawText(const gzn::XmlDocument& doc)
{
    gzn::Array<unsigned char> bytes;
    doc.getAsRawData(bytes);
    // The length is passed explicitly, so no terminator in the buffer is assumed.
    return std::string(reinterpret_cast<const char*>(bytes.ptr()), static_cast<std::size_t>(bytes.size()));
}

} // namespace

// The expected text shows elements in key order rather than insertion order ("a" before "b"),
// float printed with 6 and double with 15 significant digits (1/3 as 0.333333 and
// 0.333333333333333), and nested arrays as nested Array elements without key attributes. It also
// shows an empty String and a set without values as self-closing elements, and the invalid "e"
// omitted entirely.
TEST(PropertyXmlSerializer, GoldenTextOfACollection)
{
    gzn::ref<gzn::PropertySetCollection> collection(new gzn::PropertySetCollection());
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(String("Display")));
    set->setValue(String("b"), Variant(1.0 / 3.0));
    set->setValue(String("a"), Variant(1.0f / 3.0f));
    set->setValue(String("c"), Variant(std::vector<Variant>{Variant(1), Variant(std::vector<Variant>{Variant(String("x"))})}));
    set->setValue(String("d"), Variant(String()));
    // An invalid variant, which must produce no element at all.
    set->setValue(String("e"), Variant());
    set->setValue(String("f"), Variant(gzn::Vec3d(0.1, 1e-20, -2.0)));
    set->setValue(String("g"), Variant(gzn::Color3f(0.5f, 1.0f / 3.0f, 0.0f)));
    set->setValue(String("h"), Variant(false));
    // The largest 32-bit unsigned value, which must print as 4294967295 under a UInt element.
    set->setValue(String("i"), Variant(4294967295u));
    collection->addPropertySet(set.p());
    collection->addPropertySet(new gzn::PropertySet(String("Empty")));

    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    XmlElement* root = doc->createRootElement(String("Case"));
    gzn::PropertyXmlSerializer::toXml(*collection, root);
    EXPECT_EQ(rawText(*doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
                             "<Case>\n"
                             "\t<PropertySetCollection>\n"
                             "\t\t<PropertySet classType=\"Display\">\n"
                             "\t\t\t<Float key=\"a\">0.333333</Float>\n"
                             "\t\t\t<Double key=\"b\">0.333333333333333</Double>\n"
                             "\t\t\t<Array key=\"c\">\n"
                             "\t\t\t\t<Int>1</Int>\n"
                             "\t\t\t\t<Array>\n"
                             "\t\t\t\t\t<String>x</String>\n"
                             "\t\t\t\t</Array>\n"
                             "\t\t\t</Array>\n"
                             "\t\t\t<String key=\"d\" />\n"
                             "\t\t\t<Vec3d key=\"f\">0.1 1e-20 -2</Vec3d>\n"
                             "\t\t\t<Color3f key=\"g\">0.5 0.333333 0</Color3f>\n"
                             "\t\t\t<Bool key=\"h\">false</Bool>\n"
                             "\t\t\t<UInt key=\"i\">4294967295</UInt>\n"
                             "\t\t</PropertySet>\n"
                             "\t\t<PropertySet classType=\"Empty\" />\n"
                             "\t</PropertySetCollection>\n"
                             "</Case>\n");
}

// Every valid value must survive printing and reparsing, in the order that keys() reports.
TEST(PropertyXmlSerializer, RoundTripThroughPrintedXml)
{
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet(String("Case \xC3\xA9")));
    // Non-ASCII units and a doubled space serve as both key and value, checking that attribute
    // text and element text keep them unchanged.
    const std::wstring units = {L'\x00E9', L'\x20AC', L' ', L' ', L'q'};
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    set->setValue(String("int"), Variant(-2147483647 - 1));
    set->setValue(String("uint"), Variant(123u));
    set->setValue(String("double"), Variant(0.1));
    set->setValue(String("big"), Variant(123456789.123456));
    set->setValue(String("float"), Variant(0.25f));
    set->setValue(String("bool"), Variant(true));
    set->setValue(String("vec"), Variant(gzn::Vec3d(1.5, -0.125, 1e10)));
    set->setValue(String("colour"), Variant(gzn::Color3f(0.5f, 0.25f, 1.0f)));
    set->setValue(String(units), Variant(String(units)));
    set->setValue(String("list"), Variant(std::vector<Variant>{Variant(1), Variant(String("two")), Variant(3.5)}));
    set->setValue(String("skipped"), Variant());

    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    XmlElement* root = doc->createRootElement(String("Case"));
    gzn::PropertyXmlSerializer::toXml(*set, root);

    // The values are compared after a fresh parse of the printed text, so they must survive as
    // text and not only as in-memory objects.
    gzn::ref<gzn::XmlDocument> again = reparse(*doc);
    const XmlElement* xmlSet = again->getRootElement(String("Case"))->firstChildElement(String("PropertySet"));
    ASSERT_NE(xmlSet, nullptr);
    EXPECT_EQ(xmlSet->getAttributeString(String("classType")), set->classType());

    // keys() and values() are taken as parallel and in the serializer's output order; the loop
    // below depends on both.
    const std::vector<String> keys = set->keys();
    const std::vector<Variant> values = set->values();
    std::size_t index = 0;
    std::size_t elements = 0;
    for (const XmlElement* e = xmlSet->firstChildElement(); e; e = e->nextSiblingElement()) {
        // Invalid values are dropped by the serializer, so they are skipped here to keep index
        // aligned with the next written element.
        while (index < values.size() && !values[index].isValid())
            ++index;
        // More elements than valid values would run past the keys.
        ASSERT_LT(index, keys.size());
        const String key = e->getAttributeString(String("key"));
        EXPECT_EQ(key, keys[index]);
        EXPECT_TRUE(sameVariant(readValue(*e), values[index])) << key.toStdString();
        ++index;
        ++elements;
    }
    // Exactly one value ("skipped") is invalid, so one fewer element than keys is expected.
    EXPECT_EQ(elements, keys.size() - 1);  // all but the invalid value
}

TEST(PropertyXmlSerializer, SingleVariantElements)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    XmlElement* root = doc->createRootElement(String("R"));
    const gzn::FailedAssertAction previous = gzn::failedAssertAction();
    // CONTINUE lets the assertions triggered by the invalid variant and null parent return instead
    // of aborting, so their null results can be checked; the previous action is restored right
    // after.
    gzn::setFailedAssertAction(gzn::CONTINUE);
    EXPECT_EQ(gzn::PropertyXmlSerializer::toXml(Variant(), root), nullptr);
    EXPECT_EQ(gzn::PropertyXmlSerializer::toXml(Variant(1), nullptr), nullptr);
    gzn::setFailedAssertAction(previous);
    // Neither rejected call may have left a child under root.
    EXPECT_EQ(root->firstChildElement(), nullptr);

    XmlElement* e = gzn::PropertyXmlSerializer::toXml(Variant(DBL_MAX), root);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name(), String("Double"));
    // DBL_MAX printed with 15 significant digits in exponent form.
    EXPECT_EQ(e->valueText(), String("1.79769313486232e+308"));
}

} // namespace gzn_property_xml_serializer_test
