/*
 * Tests for XmlDocument and XmlElement: the three printed forms, UTF-8 storage of any text,
 * failing file operations, number, boolean, vector and colour attributes, navigation and removal,
 * parsing from bytes and files, and the rejection of deep nesting. The helpers rawText and parse
 * go through getAsRawData and setFromRawData, so most checks compare printed text or re-parse it.
 * Files are written under QUENDOR_BINARY_DIR and removed by the test that wrote them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlDocumentImpl.h"
#include "LibCore/xml/gznXmlNamespace.h"

namespace gzn_xml_test {

using gzn::String;

namespace {

// Prints the document in its tab-indented form; the length comes from the array, so the string
// holds exactly the printed bytes.
std::string rawText(const gzn::XmlDocument& doc)
{
    gzn::Array<unsigned char> bytes;
    doc.getAsRawData(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.ptr()), static_cast<std::size_t>(bytes.size()));
}

// Copies the string's bytes into an Array with no terminator added, so setFromRawData sees exactly
// the given text; success is reported through ok when it is given.
gzn::ref<gzn::XmlDocument> parse(const std::string& text, bool* ok = nullptr)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    const gzn::Array<unsigned char> array(bytes);
    const bool parsed = doc->setFromRawData(array);
    if (ok)
        *ok = parsed;
    return doc;
}

std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tempName(const char* stem)
{
    return std::string(QUENDOR_BINARY_DIR) + "/" + stem;
}

// Builds the small document of the printing tests.
gzn::ref<gzn::XmlDocument> smallDocument()
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    // Id 3 and a namespace give the root "xmlns" and then "ID", the order the golden texts expect.
    gzn::XmlElement* root = doc->createRootElement(String("Database"), 3, String("urn:test"));
    // Double spaces and markup characters check that printing escapes &, < and > and keeps runs of
    // white space, which create() allows by turning condensing off.
    root->addChildElement(String("Name"), String("  two  spaces & <more>"));
    gzn::XmlElement* block = root->addChildElement(String("Block"));
    block->setAttributeDouble(String("scale"), 0.1);
    block->setAttributeBool(String("visible"), true);
    block->addChildElement(String("Empty"));
    return doc;
}

// Every new document starts with this declaration; the indented forms follow it with a line feed,
// the compact form does not.
const char* const DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

} // namespace

TEST(XmlDocument, NewDocumentPrintsOnlyTheDeclaration)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    EXPECT_EQ(rawText(*doc), std::string(DECLARATION) + "\n");
    EXPECT_FALSE(doc->hasError());
    EXPECT_EQ(doc->getRootElement(), nullptr);
}

TEST(XmlDocument, GoldenTextInAllThreePrintedForms)
{
    gzn::ref<gzn::XmlDocument> doc = smallDocument();
    // Same tree, three forms: getAsRawData indents by a tab, saveFile by four spaces,
    // saveCompactFile not at all; an element without content prints as "<Empty />" and 0.1 prints
    // as "0.1".
    EXPECT_EQ(rawText(*doc), std::string(DECLARATION) + "\n"
                                 "<Database xmlns=\"urn:test\" ID=\"3\">\n"
                                 "\t<Name>  two  spaces &amp; &lt;more&gt;</Name>\n"
                                 "\t<Block scale=\"0.1\" visible=\"true\">\n"
                                 "\t\t<Empty />\n"
                                 "\t</Block>\n"
                                 "</Database>\n");

    const std::string saved = tempName("xml_golden_saved.xml");
    ASSERT_TRUE(doc->saveFile(String(saved)));
    EXPECT_EQ(readFile(saved), std::string(DECLARATION) + "\n"
                                   "<Database xmlns=\"urn:test\" ID=\"3\">\n"
                                   "    <Name>  two  spaces &amp; &lt;more&gt;</Name>\n"
                                   "    <Block scale=\"0.1\" visible=\"true\">\n"
                                   "        <Empty />\n"
                                   "    </Block>\n"
                                   "</Database>\n");

    const std::string compact = tempName("xml_golden_compact.xml");
    // The compact form has no line break anywhere, not even after the declaration.
    ASSERT_TRUE(doc->saveCompactFile(String(compact)));
    EXPECT_EQ(readFile(compact), std::string(DECLARATION)
                                     + "<Database xmlns=\"urn:test\" ID=\"3\">"
                                       "<Name>  two  spaces &amp; &lt;more&gt;</Name>"
                                       "<Block scale=\"0.1\" visible=\"true\"><Empty /></Block>"
                                       "</Database>");
    std::remove(saved.c_str());
    std::remove(compact.c_str());
}

TEST(XmlDocument, RootElementAttributesAndLookup)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement(String("Database"), 3, String("urn:x"));
    std::vector<String> names, values;
    root->getAttributes(names, values);
    // Attributes come back in the order they were set: "xmlns" before "ID".
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], String("xmlns"));
    EXPECT_EQ(names[1], String("ID"));
    EXPECT_EQ(values[1], String("3"));
    EXPECT_EQ(doc->getRootElement(String("Database")), root);
    EXPECT_EQ(doc->getRootElement(String("Other")), nullptr);

    gzn::ref<gzn::XmlDocument> bare = gzn::XmlDocument::create();
    // An id of -1 and an empty namespace add no attribute.
    gzn::XmlElement* plain = bare->createRootElement(String("Case"), -1, String());
    names.clear();
    values.clear();
    plain->getAttributes(names, values);
    EXPECT_TRUE(names.empty());
}

TEST(XmlDocument, AnyTextIsStoredAsWellFormedUtf8)
{
    struct Case {
        std::wstring text;
        std::string stored;  // the attribute's bytes in the document
    } cases[] = {
        {L"plain", "plain"},
        {L"caf\u00e9 \u263a", "caf\xC3\xA9 \xE2\x98\xBA"},
        // A character beyond U+FFFF arrives as a surrogate pair and is stored as one character.
        {std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00), L'b'}, "a\xF0\x9F\x98\x80" "b"},
        // What XML cannot hold becomes U+FFFD: lone surrogates (a byte of a file name that was
        // not UTF-8), control characters, U+FFFE and U+FFFF; tab, line feed and CR stay.
        {std::wstring{L'x', wchar_t(0xDCE8), L'y', wchar_t(0xD83D)}, "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
        {std::wstring{wchar_t(1), wchar_t(0x1F), wchar_t(0xFFFE), wchar_t(0xFFFF)},
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {L"a\tb", "a\tb"},
    };
    for (const Case& c : cases) {
        // Each case is checked twice: the conversion itself, then a document holding the text as
        // both attribute and element text must print without forbidden character references and
        // parse back.
        EXPECT_EQ(gzn::xmlUtf8(String(c.text)), c.stored);
        gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
        gzn::XmlElement* root = doc->createRootElement(String("Part"), -1, String());
        root->setAttributeString(String("Name"), String(c.text));
        root->setValueText(String(c.text));
        const std::string text = rawText(*doc);
        // No character reference to a character XML 1.0 forbids.
        for (int k = 0; k < 0x20; ++k) {
            if (k == 0x9 || k == 0xA || k == 0xD)
                continue;
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#x%02X;", k);
            EXPECT_EQ(text.find(reference), std::string::npos) << text;
        }
        bool ok = false;
        // Parsing the printed text back is what proves the document well-formed.
        gzn::ref<gzn::XmlDocument> back = parse(text, &ok);
        EXPECT_TRUE(ok) << text;
    }
}

TEST(XmlDocument, UnopenableFilesGiveFalse)
{
    gzn::ref<gzn::XmlDocument> doc = smallDocument();
    // The directory does not exist, so opening fails for saving and loading alike.
    const String missingDir(tempName("no_such_dir/x.xml"));
    EXPECT_FALSE(doc->saveFile(missingDir));
    EXPECT_FALSE(doc->saveCompactFile(missingDir));
    EXPECT_FALSE(doc->loadFile(missingDir));

    // A file that opens but cannot take the bytes is a failure too, not a success.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full) {
        std::fclose(full);
        EXPECT_FALSE(doc->saveFile(String("/dev/full")));
        EXPECT_FALSE(doc->saveCompactFile(String("/dev/full")));
    }
}

TEST(XmlElement, NumberAttributesAndUndefined)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* e = doc->createRootElement(String("E"));
    e->setAttributeDouble(String("a"), 0.1);
    e->setAttributeDouble(String("b"), 1234567.891);
    e->setAttributeDouble(String("c"), DBL_MAX);
    e->setAttributeFloat(String("d"), FLT_MAX);
    e->setAttributeFloat(String("f"), 0.25f);
    e->setAttributeInt(String("i"), -42);
    e->setAttributeInt64(String("l"), -9000000000000000000LL);
    EXPECT_EQ(e->getAttributeString(String("a")), String("0.1"));
    // Doubles print with six significant digits: 1234567.891 becomes "1.23457e+06".
    EXPECT_EQ(e->getAttributeString(String("b")), String("1.23457e+06"));
    EXPECT_EQ(e->getAttributeString(String("c")), String("Undefined"));
    EXPECT_EQ(e->getAttributeString(String("d")), String("Undefined"));
    EXPECT_EQ(e->getAttributeDouble(String("c"), 0.0), DBL_MAX);
    EXPECT_EQ(e->getAttributeFloat(String("d"), 0.0f), FLT_MAX);
    EXPECT_EQ(e->getAttributeFloat(String("f"), 0.0f), 0.25f);
    EXPECT_EQ(e->getAttributeInt(String("i"), 0), -42);
    EXPECT_EQ(e->getAttributeInt64(String("l"), 0), -9000000000000000000LL);
    // Replacing keeps the attribute's place.
    e->setAttributeInt(String("a"), 7);
    std::vector<String> names, values;
    e->getAttributes(names, values);
    EXPECT_EQ(names[0], String("a"));
    EXPECT_EQ(values[0], String("7"));
}

TEST(XmlElement, ReadingNumbersFromText)
{
    struct Case
    {
        const char* text;
        int intValue;
        bool intFound;
        double doubleValue;
        bool doubleFound;
    };
    // Integers take a leading number after white space and stop at the first other character
    // ("2.5e3xyz" gives 2); a value beyond int gives the default and not found. Doubles report
    // found for any non-empty text: "abc" and "1e999" give the default with found true. Only the
    // empty text is not found for both.
    const Case cases[] = {
        {"42", 42, true, 42.0, true},
        {" 42x", 42, true, 42.0, true},
        {"+7", 7, true, 7.0, true},
        {"-2147483648", -2147483647 - 1, true, -2147483648.0, true},
        {"2147483648", -1, false, 2147483648.0, true},  // beyond int: default
        {"-2147483649", -1, false, -2147483649.0, true},
        {"99999999999999999999", -1, false, 1e20, true},
        {"abc", -1, false, -1.0, true},                  // no number: default, found for doubles
        {"2.5e3xyz", 2, true, 2500.0, true},
        {"1e999", 1, true, -1.0, true},                   // beyond double: default
        {"", -1, false, -1.0, false},
    };
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* e = doc->createRootElement(String("E"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e->setAttributeString(String("v"), String(c.text));
        // found is preset to the opposite of the expected value, so the test sees that the getter
        // writes it.
        bool found = !c.intFound;
        EXPECT_EQ(e->getAttributeInt(String("v"), -1, &found), c.intValue);
        EXPECT_EQ(found, c.intFound);
        found = !c.doubleFound;
        EXPECT_EQ(e->getAttributeDouble(String("v"), -1.0, &found), c.doubleValue);
        EXPECT_EQ(found, c.doubleFound);
    }
    bool found = true;
    // A missing attribute gives the default and clears found.
    EXPECT_EQ(e->getAttributeInt(String("missing"), 5, &found), 5);
    EXPECT_FALSE(found);

    // INT64_MAX itself parses; one more gives the default, 3, and not found.
    e->setAttributeString(String("l"), String("9223372036854775807"));
    EXPECT_EQ(e->getAttributeInt64(String("l"), 0, &found), INT64_MAX);
    EXPECT_TRUE(found);
    e->setAttributeString(String("l"), String("9223372036854775808"));
    EXPECT_EQ(e->getAttributeInt64(String("l"), 3, &found), 3);
    EXPECT_FALSE(found);
}

TEST(XmlElement, BooleanWords)
{
    struct Case
    {
        const char* text;
        bool value;
    };
    // Words match in any case; a text starting with "1" reads as true, as "1x" shows.
    const Case cases[] = {{"Yes", true},  {"ON", true},   {"true", true}, {"1x", true},  {"1", true},
                          {"off", false}, {"0", false},   {"No", false},  {"FALSE", false}};
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* e = doc->createRootElement(String("E"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e->setAttributeString(String("b"), String(c.text));
        bool found = false;
        EXPECT_EQ(e->getAttributeBool(String("b"), !c.value, &found), c.value);
        EXPECT_TRUE(found);
    }
    bool found = false;
    // An unknown word is found but gives the default, as both defaults show.
    e->setAttributeString(String("b"), String("maybe"));
    EXPECT_TRUE(e->getAttributeBool(String("b"), true, &found));
    EXPECT_TRUE(found);
    EXPECT_FALSE(e->getAttributeBool(String("b"), false, &found));
    // An empty value gives the default and is not found.
    e->setAttributeString(String("b"), String(""));
    EXPECT_TRUE(e->getAttributeBool(String("b"), true, &found));
    EXPECT_FALSE(found);
}

TEST(XmlElement, VectorAndColourAttributes)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* e = doc->createRootElement(String("E"));
    e->setAttributeVec3d(String("p"), gzn::Vec3d(1.5, -2.0, 1234567.0));
    // Components are separated by one space and use the same six-digit format as doubles.
    EXPECT_EQ(e->getAttributeString(String("p")), String("1.5 -2 1.23457e+06"));
    e->setAttributeColor3f(String("c"), gzn::Color3f(0.5f, 1.0f, 0.25f));
    EXPECT_EQ(e->getAttributeString(String("c")), String("0.5 1 0.25"));

    const gzn::Vec3d def(9.0, 9.0, 9.0);
    bool found = false;
    // Two numbers are found but not used: the whole default is kept, so x stays 9.
    e->setAttributeString(String("p"), String("1 2"));
    gzn::Vec3d v = e->getAttributeVec3d(String("p"), def, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(v.x, 9.0);
    // Several spaces between numbers are accepted.
    e->setAttributeString(String("p"), String("1  2 3"));
    v = e->getAttributeVec3d(String("p"), def, &found);
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 2.0);
    EXPECT_EQ(v.z, 3.0);
    // With three tokens present, an unreadable "x" and an overflowing "1e999" each become 0, not
    // the default.
    e->setAttributeString(String("p"), String("x 2 1e999"));
    v = e->getAttributeVec3d(String("p"), def, &found);
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.z, 0.0);

    // Colour components are not clamped: 2 and -1 read back unchanged.
    e->setAttributeString(String("c"), String("0.5 2 -1"));
    const gzn::Color3f c = e->getAttributeColor3f(String("c"), gzn::Color3f(0.f, 0.f, 0.f), &found);
    EXPECT_EQ(c.r(), 0.5f);
    EXPECT_EQ(c.g(), 2.0f);
    EXPECT_EQ(c.b(), -1.0f);
}

TEST(XmlElement, NavigationTextAndRemoval)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement(String("R"));
    gzn::XmlElement* a = root->addChildElement(String("A"), String("first"));
    gzn::XmlElement* b = root->addChildElement(String("B"));
    gzn::XmlElement* a2 = root->addChildElement(String("A"));
    // The name filter skips elements of other names: from a, the next "A" is a2, passing over b.
    EXPECT_EQ(root->firstChildElement(), a);
    EXPECT_EQ(root->firstChildElement(String("B")), b);
    EXPECT_EQ(a->nextSiblingElement(), b);
    EXPECT_EQ(a->nextSiblingElement(String("A")), a2);
    EXPECT_EQ(a2->nextSiblingElement(), nullptr);
    EXPECT_EQ(root->firstChildElement(String("C")), nullptr);
    EXPECT_EQ(a->name(), String("A"));
    EXPECT_EQ(a->valueText(), String("first"));
    // An element without text gives an empty string.
    EXPECT_EQ(b->valueText(), String());

    // Non-ASCII text and attribute values travel as UTF-8.
    const std::wstring units = {L'\x00E9', L'\x20AC', L'x'};
    EXPECT_TRUE(b->setValueText(String(units)));
    EXPECT_EQ(b->valueText(), String(units));
    a->setValueText(String("replaced"));
    EXPECT_EQ(a->valueText(), String("replaced"));
    b->setAttributeString(String("u"), String(units));
    EXPECT_EQ(b->getAttributeString(String("u")), String(units));

    // removeChild refuses null and an element that is not its own child; after removing b, a and
    // a2 are neighbours.
    EXPECT_FALSE(root->removeChild(nullptr));
    EXPECT_FALSE(a->removeChild(b));  // not a child of a
    EXPECT_TRUE(root->removeChild(b));
    EXPECT_EQ(a->nextSiblingElement(), a2);
}

TEST(XmlDocument, ParsingByteArraysWithAndWithoutTerminator)
{
    const std::string base = "<R a=\"1\"><C>t</C></R>";
    // No terminator, a final line feed and a final NUL all parse: setFromRawData appends a NUL
    // after '>', replaces the line feed by one and keeps an existing one.
    for (const std::string& text : {base, base + "\n", base + std::string(1, '\0')}) {
        bool ok = false;
        gzn::ref<gzn::XmlDocument> doc = parse(text, &ok);
        EXPECT_TRUE(ok);
        const gzn::XmlElement* root = doc->getRootElement(String("R"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getAttributeInt(String("a"), 0), 1);
        EXPECT_EQ(root->firstChildElement(String("C"))->valueText(), String("t"));
    }
    bool ok = true;
    // An unclosed element and text without any element both fail.
    parse("<R><C></R>", &ok);
    EXPECT_FALSE(ok);
    parse("just text", &ok);
    EXPECT_FALSE(ok);

    // An empty array clears a filled document and still reports success; no root remains.
    gzn::ref<gzn::XmlDocument> doc = smallDocument();
    const gzn::Array<unsigned char> empty;
    EXPECT_TRUE(doc->setFromRawData(empty));
    EXPECT_EQ(doc->getRootElement(), nullptr);
}

TEST(XmlDocument, TakingOverAParsedRoot)
{
    bool ok = false;
    gzn::ref<gzn::XmlDocument> doc =
        parse("<?xml version=\"1.0\"?><!-- lead --><R b=\"2\"><A/> mid  text <!--c--><B x='1'>  keep  me  </B>"
              "tail</R>",
              &ok);
    ASSERT_TRUE(ok);
    // Text children come first, comments are dropped, the root gets the system's namespace.
    EXPECT_EQ(rawText(*doc), std::string(DECLARATION) + "\n<R xmlns=\"" + gzn::XML_NAMESPACE_URI
                                 + "\" b=\"2\">\n"
                                   "\t mid  text \n"
                                   "\ttail\n"
                                   "\t<A />\n"
                                   "\t<B x=\"1\">  keep  me  </B>\n"
                                   "</R>\n");

    // Non-ASCII element names survive byte for byte.
    doc = parse("<R\xC3\xA9><C\xE2\x82\xAC a=\"\xC3\xA9\"/></R\xC3\xA9>", &ok);
    ASSERT_TRUE(ok);
    const String rootName = String::fromUtf8("R\xC3\xA9");
    ASSERT_NE(doc->getRootElement(rootName), nullptr);
    const gzn::XmlElement* child = doc->getRootElement(rootName)->firstChildElement(String::fromUtf8("C\xE2\x82\xAC"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getAttributeString(String("a")), String::fromUtf8("\xC3\xA9"));

    // A parsed "xmlns" replaces the system's value in place.
    doc = parse("<R xmlns=\"urn:own\" q=\"1\"/>", &ok);
    ASSERT_TRUE(ok);
    std::vector<String> names, values;
    doc->getRootElement()->getAttributes(names, values);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(values[0], String("urn:own"));
}

TEST(XmlDocument, HostileNestingIsRejectedBeforeParsing)
{
    // 100000 unclosed tags go far beyond XML_MAX_NESTING_DEPTH, so the text is refused before it
    // reaches the parser.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    bool ok = true;
    parse(deep, &ok);
    EXPECT_FALSE(ok);

    // A '>' inside a quoted value must not end a tag; 50 levels stay within the limit and the
    // estimate is at most 50.
    std::string fine;
    for (int i = 0; i < 50; ++i)
        fine += "<a x='>'>";
    for (int i = 0; i < 50; ++i)
        fine += "</a>";
    parse(fine, &ok);
    EXPECT_TRUE(ok);
    EXPECT_LE(gzn::xmlNestingDepth(fine.c_str(), fine.size(), 1000), 50);
}

TEST(XmlDocument, SaveAndLoadFileRoundTripWithCarriageReturns)
{
    const std::string name = tempName("xml_crlf.xml");
    {
        std::ofstream out(name, std::ios::binary);
        // The file mixes CR LF and a lone CR inside the text of T.
        out << "<?xml version=\"1.0\"?>\r\n<R a=\"x\">\r\n  <T>line1\r\nline2\rline3</T>\r\n</R>\r\n";
    }
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    ASSERT_TRUE(doc->loadFile(String(name)));
    const gzn::XmlElement* t = doc->getRootElement(String("R"))->firstChildElement(String("T"));
    ASSERT_NE(t, nullptr);
    // Loading turns both CR LF and a lone CR into a single line feed.
    EXPECT_EQ(t->valueText(), String("line1\nline2\nline3"));

    // Saving over the file and loading it again gives the same printed document.
    ASSERT_TRUE(doc->saveFile(String(name)));
    gzn::ref<gzn::XmlDocument> again = gzn::XmlDocument::create();
    ASSERT_TRUE(again->loadFile(String(name)));
    EXPECT_EQ(rawText(*again), rawText(*doc));
    std::remove(name.c_str());
}

} // namespace gzn_xml_test
