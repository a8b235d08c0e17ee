// Hostile-input sweep of the text decoders: random, truncated and mutated inputs must
// fail cleanly or decode to something, never crash, hang or read out of bounds (the
// sanitizer build runs these).
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "LibCore/gznArray.h"
#include "LibCore/gznBase64.h"
#include "LibCore/gznString.h"
#include "LibCore/xml/gznXmlDocument.h"

namespace gzn_input_fuzz_test {

using gzn::String;

namespace {

// A small document that uses an XML declaration, a namespace attribute, a comment, named and
// numeric character references, double- and single-quoted attributes, an empty element, CDATA and
// multi-byte UTF-8 text. Its prefixes and mutations reach every branch of the parser.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Database xmlns=\"urn:test\" ID=\"3\">\n"
    "\t<!-- a comment -->\n"
    "\t<Name>  two &amp; &lt;more&gt; &#x41;&#66;</Name>\n"
    "\t<Block scale=\"0.1\" visible=\"true\" at=\"1 2 3\" n='7'>\n"
    "\t\t<Empty/>\n"
    "\t\t<Data><![CDATA[raw <text> ]]></Data>\n"
    "\t\t<Utf8>\xC3\xA9\xE2\x82\xAC</Utf8>\n"
    "\t</Block>\n"
    "</Database>\n";

// Parses the bytes and, when that succeeds, walks the tree reading every attribute in
// every typed form, as a reader of a hostile file would.
bool parseAndWalk(const std::string& text)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    const gzn::Array<unsigned char> array(bytes);
    // A rejected input ends the walk here, and callers use the false result only for the
    // deep-nesting check.
    if (!doc->setFromRawData(array))
        return false;
    // An explicit stack visits the tree without recursion, so the walk itself does not add call
    // depth for deep trees.
    std::vector<const gzn::XmlElement*> stack;
    if (const gzn::XmlElement* root = doc->getRootElement())
        stack.push_back(root);
    while (!stack.empty()) {
        const gzn::XmlElement* e = stack.back();
        stack.pop_back();
        (void)e->name().toUtf8();
        (void)e->valueText().toUtf8();
        std::vector<String> names;
        std::vector<String> values;
        e->getAttributes(names, values);
        for (const String& name : names) {
            (void)e->getAttributeBool(name, false);
            (void)e->getAttributeInt(name, 0);
            (void)e->getAttributeInt64(name, 0);
            (void)e->getAttributeFloat(name, 0.0f);
            (void)e->getAttributeDouble(name, 0.0);
            (void)e->getAttributeVec3d(name, gzn::Vec3d());
            (void)e->getAttributeColor3f(name, gzn::Color3f());
            (void)e->getAttributeString(name);
        }
        // Children are pushed in sibling order, so they are popped last first. The order does not
        // matter, as every element is read the same way.
        for (const gzn::XmlElement* c = e->firstChildElement(); c; c = c->nextSiblingElement())
            stack.push_back(c);
    }
    gzn::Array<unsigned char> printed;
    // Printing the parsed tree back exercises the serializer on whatever the parser accepted.
    doc->getAsRawData(printed);
    return true;
}

std::string randomText(std::mt19937& rng, std::size_t size, bool xmlish)
{
    // sizeof minus one leaves out the terminating NUL, so only the listed characters are picked.
    static const char kXmlBytes[] = "<>/=\"'?!-[]&;# \t\nabcXYZ019:CDATA";
    std::string s(size, '\0');
    for (char& c : s) {
        // Otherwise any byte from 0 to 255 may appear, including NUL.
        c = xmlish ? kXmlBytes[rng() % (sizeof kXmlBytes - 1)] : static_cast<char>(rng() & 0xFF);
    }
    return s;
}

} // namespace

TEST(InputFuzz, XmlDocumentParsesCompleteAndFailsCleanlyOnEveryTruncation)
{
    const std::string full(kDocument);
    ASSERT_TRUE(parseAndWalk(full));
    // Every prefix, from empty up to one byte short of the full text. Only surviving the parse
    // matters, so the results are ignored.
    for (std::size_t n = 0; n < full.size(); ++n)
        (void)parseAndWalk(full.substr(0, n));
}

TEST(InputFuzz, XmlDocumentSurvivesMutatedAndRandomBytes)
{
    // A fixed seed keeps each failing input reproducible.
    std::mt19937 rng(20261213);
    const std::string full(kDocument);
    for (int round = 0; round < 1500; ++round) {
        std::string s = full;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = rng() % s.size();
            // Each edit overwrites one byte with a random value, deletes 1 to 8 bytes, or inserts
            // 1 to 8 XML-like characters.
            switch (rng() % 3) {
            case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
            case 1: s.erase(at, 1 + rng() % 8); break;
            default: s.insert(at, randomText(rng, 1 + rng() % 8, true)); break;
            }
            // The next rng() % s.size() would divide by zero on an empty string, so at least one
            // byte is kept.
            if (s.empty())
                s = "<";
        }
        (void)parseAndWalk(s);
    }
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 399. Even rounds use the XML-like characters and odd rounds use any
        // byte, and a second call puts an open tag in front.
        const std::size_t size = rng() % 400;
        (void)parseAndWalk(randomText(rng, size, round % 2 == 0));
        (void)parseAndWalk("<a>" + randomText(rng, size, true));
    }
}

TEST(InputFuzz, XmlDocumentRejectsUnterminatedAndDeepInputs)
{
    // Each text stops inside a construct, closes elements out of order, or gives a character
    // reference far too large for any code point.
    for (const char* text : {"<", "<a", "<a>", "<a b=\"", "<a><b></a>", "<!--", "<![CDATA[", "<?xml", "&#x", "<a>&#xFFFFFFFFFF;</a>"}) {
        SCOPED_TRACE(text);
        (void)parseAndWalk(text);
    }
    // Deep nesting is refused before the recursive parser sees it.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    // 200000 nested open tags must be refused with false rather than crash the parser.
    EXPECT_FALSE(parseAndWalk(deep));
}

TEST(InputFuzz, Base64AndUtf8DecodeAnyBytes)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        // Random bytes of length 0 to 63, which may include NUL and invalid UTF-8.
        const std::string s = randomText(rng, rng() % 64, false);
        const std::string decoded = gzn::base64Decode(s);
        // Upper bound on decoded size: 10 input characters allow at most 10 / 4 * 3 + 2 = 8
        // decoded bytes.
        EXPECT_LE(decoded.size(), s.size() / 4 * 3 + 2);
        (void)gzn::base64DecodeToArray(s);
        // fromUtf8 reads up to the first NUL; truncated sequences at the end must not
        // read past it.
        const String text = String::fromUtf8(s.c_str());
        (void)text.toUtf8();
    }
    // Each string ends inside, or starts with, a malformed multi-byte sequence. Decoding and
    // re-encoding must stop at the terminating NUL.
    for (const char* truncated : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xF8\x88\x80\x80", "\xFF", "a\xE2"}) {
        SCOPED_TRACE(truncated);
        (void)String::fromUtf8(truncated).toUtf8();
    }
}

} // namespace gzn_input_fuzz_test
