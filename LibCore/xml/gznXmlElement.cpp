/*
 * Implements the XML element interface on top of TinyXML's element class. Every name and value
 * going in is converted to UTF-8 by xmlUtf8, and every typed getter reads the raw attribute text
 * through rawAttribute, then parses it with local parsers that do not depend on the current
 * locale. Numbers are written by numberText. The largest float or double travels as the word
 * "Undefined", and vectors and colours as three space-separated numbers, so each setter's text is
 * what the matching getter expects. Navigation wraps TinyXML's child and sibling walks and turns
 * each result back into an XmlElementImpl with dynamic_cast.
 */
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "LibCore/xml/gznXmlDocumentImpl.h"

namespace gzn {

// Converts the string's UTF-16 units to UTF-8 bytes. A valid surrogate pair becomes one four-byte
// sequence, for example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
std::string xmlUtf8(const String& text)
{
    std::string out;
    const std::wstring& units = text.toStdWString();
    // One byte per unit is only a lower bound; the string grows further for characters at or above
    // U+0080.
    out.reserve(units.size());
    // Encodes one code point in one to four bytes by its range; for example U+00E9 gives 0xC0|3 =
    // 0xC3, then 0x80|0x29 = 0xA9.
    auto put = [&out](std::uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    const std::size_t n = units.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Each unit is taken as a 16-bit UTF-16 code unit, whatever the width of wchar_t.
        std::uint32_t c = static_cast<std::uint32_t>(units[i]) & 0xFFFFu;
        // A high surrogate is only combined when a next unit exists and is a low surrogate;
        // otherwise it falls through to the check below as a lone surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            const std::uint32_t low = static_cast<std::uint32_t>(units[i + 1]) & 0xFFFFu;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // What XML 1.0 cannot hold (control characters but tab, line feed and carriage
        // return; lone surrogates; U+FFFE and U+FFFF) becomes the replacement character.
        const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) ||
                             (c > 0xDFFF && c < 0xFFFE);
        put(allowed ? c : 0xFFFD);
    }
    return out;
}

namespace {


// The same six characters the C isspace accepts in the C locale, without consulting the current
// locale.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads a decimal integer the way the C library's scanf "%d" (or a standard input stream)
// starts one: leading white space, an optional sign, at least one digit; the rest of the
// text is ignored. A value outside [minValue, maxValue] is a failure, not a wrapped or
// undefined result.
bool parseInteger(const char* text, std::int64_t minValue, std::int64_t maxValue, std::int64_t& out)
{
    const char* p = text;
    while (isCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    // The magnitude limit for a negative number is computed without negating minValue directly,
    // which could overflow. For INT32_MIN: -(minValue + 1) = 2147483647, plus one gives
    // 2147483648.
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(-(minValue + 1)) + 1u
                                         : static_cast<std::uint64_t>(maxValue);
    std::uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        // Rejects a digit that would push the magnitude past the limit, before multiplying. With
        // limit 2147483647 and magnitude 214748364, digit 8 fails because (2147483647 - 8) / 10 =
        // 214748363, while digit 7 passes.
        if (magnitude > (limit - digit) / 10u)
            return false;
        magnitude = magnitude * 10u + digit;
    }
    if (negative)
        out = magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1u) - 1;
    else
        out = static_cast<std::int64_t>(magnitude);
    return true;
}

// Reads a floating-point number from the start of the text in the C locale (leading white
// space and an optional sign, as scanf "%lf" accepts them); trailing text is ignored. A
// value beyond the double range is a failure.
bool parseDouble(const char* text, double& out)
{
    const char* p = text;
    while (isCSpace(*p))
        ++p;
    // from_chars accepts no leading '+', so one is skipped here. It is not skipped before a second
    // sign, so "+-5" still fails instead of reading as -5.
    if (*p == '+' && p[1] != '-' && p[1] != '+')
        ++p;
    const char* end = p;
    while (*end)
        ++end;
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(p, end, value, std::chars_format::general);
    // An out-of-range value sets result_out_of_range, and no digits leaves ptr at p; both count as
    // failure.
    if (r.ec != std::errc() || r.ptr == p)
        return false;
    out = value;
    return true;
}

// atof of one token: a token that is no (representable) number gives 0.
double tokenToDouble(const String& token)
{
    double value = 0.0;
    if (!parseDouble(token.toStdString().c_str(), value))
        return 0.0;
    return value;
}

// Null for a null input or for an element that is not an XmlElementImpl.
const XmlElementImpl* asImpl(const TiXmlElement* e)
{
    return dynamic_cast<const XmlElementImpl*>(e);
}

XmlElementImpl* asImpl(TiXmlElement* e)
{
    return dynamic_cast<XmlElementImpl*>(e);
}

String numberText(double value)
{
    return String::number(value, 'g', -1);
}

} // namespace

XmlElement::~XmlElement() = default;

XmlElementImpl::XmlElementImpl(const char* utf8Name)
    : TiXmlElement(utf8Name)
{
}

XmlElementImpl::~XmlElementImpl() = default;

const char* XmlElementImpl::rawAttribute(const String& name) const
{
    return Attribute(xmlUtf8(name).c_str());
}

void XmlElementImpl::setAttributeBool(const String& name, bool value)
{
    SetAttribute(xmlUtf8(name).c_str(), value ? "true" : "false");
}

void XmlElementImpl::setAttributeString(const String& name, const String& value)
{
    SetAttribute(xmlUtf8(name).c_str(), xmlUtf8(value).c_str());
}

void XmlElementImpl::setAttributeInt(const String& name, int value)
{
    SetAttribute(xmlUtf8(name).c_str(), std::to_string(value).c_str());
}

void XmlElementImpl::setAttributeInt64(const String& name, std::int64_t value)
{
    SetAttribute(xmlUtf8(name).c_str(), std::to_string(static_cast<long long>(value)).c_str());
}

void XmlElementImpl::setAttributeFloat(const String& name, float value)
{
    // Exactly FLT_MAX is written as "Undefined" and read back as FLT_MAX by getAttributeFloat.
    // Other values are formatted as doubles.
    if (value == FLT_MAX)
        SetAttribute(xmlUtf8(name).c_str(), "Undefined");
    else
        SetAttribute(xmlUtf8(name).c_str(), xmlUtf8(numberText(static_cast<double>(value))).c_str());
}

void XmlElementImpl::setAttributeDouble(const String& name, double value)
{
    if (value == DBL_MAX)
        SetAttribute(xmlUtf8(name).c_str(), "Undefined");
    else
        SetAttribute(xmlUtf8(name).c_str(), xmlUtf8(numberText(value)).c_str());
}

void XmlElementImpl::setAttributeVec3d(const String& name, const Vec3d& value)
{
    // Space-separated, so getAttributeVec3d can split the text back into three tokens.
    const String text = numberText(value.x) + String(" ") + numberText(value.y) + String(" ")
                        + numberText(value.z);
    SetAttribute(xmlUtf8(name).c_str(), xmlUtf8(text).c_str());
}

void XmlElementImpl::setAttributeColor3f(const String& name, const Color3f& value)
{
    const String text = numberText(static_cast<double>(value.r())) + String(" ")
                        + numberText(static_cast<double>(value.g())) + String(" ")
                        + numberText(static_cast<double>(value.b()));
    SetAttribute(xmlUtf8(name).c_str(), xmlUtf8(text).c_str());
}

bool XmlElementImpl::getAttributeBool(const String& name, bool defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    const String value(raw);
    // Any non-empty value counts as found, even one that is not recognised below and so yields the
    // default.
    if (found)
        *found = !value.isEmpty();
    if (value.isEmpty())
        return defaultValue;
    // The first character alone decides for '1' and '0', so "10" is true and "0x" is false.
    if (value[0] == L'1')
        return true;
    if (value[0] == L'0')
        return false;
    // The words are compared without regard to case, so "TRUE" and "Off" are read.
    const String lower = value.toLower();
    if (lower == String("yes") || lower == String("on") || lower == String("true"))
        return true;
    if (lower == String("no") || lower == String("off") || lower == String("false"))
        return false;
    return defaultValue;
}

String XmlElementImpl::getAttributeString(const String& name, const String& defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    // Unlike the boolean getter, a present but empty attribute is found and returns the empty
    // string, not the default.
    if (found)
        *found = raw != nullptr;
    if (!raw)
        return defaultValue;
    return String::fromUtf8(raw);
}

int XmlElementImpl::getAttributeInt(const String& name, int defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    std::int64_t value = 0;
    // Found means parsed within int range, not merely present: "2147483648" or "abc" give the
    // default with found false.
    const bool ok = raw && parseInteger(raw, INT32_MIN, INT32_MAX, value);
    if (found)
        *found = ok;
    return ok ? static_cast<int>(value) : defaultValue;
}

std::int64_t XmlElementImpl::getAttributeInt64(const String& name, std::int64_t defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    std::int64_t value = 0;
    const bool ok = raw && parseInteger(raw, INT64_MIN, INT64_MAX, value);
    if (found)
        *found = ok;
    return ok ? value : defaultValue;
}

float XmlElementImpl::getAttributeFloat(const String& name, float defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    // An empty value counts as absent. A present value that fails to parse still reports found
    // while returning the default.
    const bool present = raw && *raw;
    if (found)
        *found = present;
    if (!present)
        return defaultValue;
    // Only the exact text "Undefined", case-sensitive with no surrounding space, maps back to
    // FLT_MAX.
    if (std::string(raw) == "Undefined")
        return FLT_MAX;
    double value = 0.0;
    if (!parseDouble(raw, value))
        return defaultValue;
    return static_cast<float>(value);
}

double XmlElementImpl::getAttributeDouble(const String& name, double defaultValue, bool* found) const
{
    const char* raw = rawAttribute(name);
    const bool present = raw && *raw;
    if (found)
        *found = present;
    if (!present)
        return defaultValue;
    if (std::string(raw) == "Undefined")
        return DBL_MAX;
    double value = 0.0;
    if (!parseDouble(raw, value))
        return defaultValue;
    return value;
}

Vec3d XmlElementImpl::getAttributeVec3d(const String& name, const Vec3d& defaultValue, bool* found) const
{
    const String value(rawAttribute(name));
    if (found)
        *found = !value.isEmpty();
    // Exactly three tokens are needed, otherwise the default. A token that is no number reads as
    // 0, so "1 x 3" gives (1, 0, 3).
    const std::vector<String> tokens = value.split(String(" "));
    if (tokens.size() != 3)
        return defaultValue;
    return Vec3d(tokenToDouble(tokens[0]), tokenToDouble(tokens[1]), tokenToDouble(tokens[2]));
}

Color3f XmlElementImpl::getAttributeColor3f(const String& name, const Color3f& defaultValue, bool* found) const
{
    const String value(rawAttribute(name));
    if (found)
        *found = !value.isEmpty();
    const std::vector<String> tokens = value.split(String(" "));
    if (tokens.size() != 3)
        return defaultValue;
    return Color3f(static_cast<float>(tokenToDouble(tokens[0])), static_cast<float>(tokenToDouble(tokens[1])),
                   static_cast<float>(tokenToDouble(tokens[2])));
}

void XmlElementImpl::getAttributes(std::vector<String>& names, std::vector<String>& values) const
{
    // Appends to the given lists without clearing them, in TinyXML's attribute order.
    for (const TiXmlAttribute* a = FirstAttribute(); a; a = a->Next()) {
        names.push_back(String(a->Name()));
        values.push_back(String(a->Value()));
    }
}

const XmlElement* XmlElementImpl::firstChildElement(const String& name) const
{
    // The name is converted to UTF-8 so it compares against the stored UTF-8 names; the result is
    // null when no child element matches.
    return asImpl(TiXmlElement::FirstChildElement(xmlUtf8(name).c_str()));
}

XmlElement* XmlElementImpl::firstChildElement(const String& name)
{
    return asImpl(TiXmlElement::FirstChildElement(xmlUtf8(name).c_str()));
}

const XmlElement* XmlElementImpl::firstChildElement() const
{
    return asImpl(TiXmlElement::FirstChildElement());
}

XmlElement* XmlElementImpl::firstChildElement()
{
    return asImpl(TiXmlElement::FirstChildElement());
}

const XmlElement* XmlElementImpl::nextSiblingElement(const String& name) const
{
    return asImpl(TiXmlElement::NextSiblingElement(xmlUtf8(name).c_str()));
}

XmlElement* XmlElementImpl::nextSiblingElement(const String& name)
{
    return asImpl(TiXmlElement::NextSiblingElement(xmlUtf8(name).c_str()));
}

const XmlElement* XmlElementImpl::nextSiblingElement() const
{
    return asImpl(TiXmlElement::NextSiblingElement());
}

XmlElement* XmlElementImpl::nextSiblingElement()
{
    return asImpl(TiXmlElement::NextSiblingElement());
}

XmlElement* XmlElementImpl::addChildElement(const String& name, const String& text)
{
    // LinkEndChild hands ownership of the new child to this element; it is deleted with its parent
    // or by removeChild.
    XmlElementImpl* child = new XmlElementImpl(xmlUtf8(name).c_str());
    LinkEndChild(child);
    // An empty text adds no text node, so valueText of the new child is empty either way.
    if (!text.isEmpty())
        child->setValueText(text);
    return child;
}

bool XmlElementImpl::removeChild(XmlElement* child)
{
    if (!child)
        return false;
    // Relies on every XmlElement of this document being an XmlElementImpl.
    XmlElementImpl* impl = static_cast<XmlElementImpl*>(child);
    // Only a direct child is accepted; TinyXML's RemoveChild deletes the node and its subtree.
    if (impl->Parent() != static_cast<TiXmlNode*>(this))
        return false;
    return TiXmlElement::RemoveChild(impl);
}

String XmlElementImpl::name() const
{
    return String(Value());
}

String XmlElementImpl::valueText() const
{
    // Skips elements and other nodes before the first text child, and ignores later text nodes:
    // "<a>x<b/>y</a>" gives "x".
    for (const TiXmlNode* n = FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlText* t = n->ToText())
            return String::fromUtf8(t->Value());
    }
    return String();
}

bool XmlElementImpl::setValueText(const String& text)
{
    const std::string bytes = xmlUtf8(text);
    // Replaces the first text child in place so its position among the children stays; a new text
    // node is appended only when none exists.
    for (TiXmlNode* n = FirstChild(); n; n = n->NextSibling()) {
        if (TiXmlText* t = n->ToText()) {
            t->SetValue(bytes.c_str());
            return true;
        }
    }
    LinkEndChild(new TiXmlText(bytes.c_str()));
    return true;
}

} // namespace gzn
