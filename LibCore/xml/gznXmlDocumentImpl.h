#pragma once
// The XML document and element over TinyXML. Every element of a document's tree is an
// XmlElementImpl: documents build their trees only through these classes (parsed text is
// copied over into them), so a TinyXML element found in the tree can be cast back.
#include <tinyxml.h>

#include "LibCore/xml/gznXmlDocument.h"
#include "LibCore/xml/gznXmlElement.h"

namespace gzn {

// Text as it is stored in a document: UTF-8 with surrogate pairs joined into their character,
// and every unit XML 1.0 cannot hold (control characters other than tab, line feed and
// carriage return, lone surrogates, U+FFFE, U+FFFF) replaced by U+FFFD, so that any name -
// from a file, a file name or the user - gives a well-formed document.
std::string xmlUtf8(const String& text);

class XmlElementImpl : public XmlElement, public TiXmlElement
{
public:
    explicit XmlElementImpl(const char* utf8Name);
    ~XmlElementImpl() override;

    void setAttributeBool(const String& name, bool value) override;
    void setAttributeString(const String& name, const String& value) override;
    void setAttributeInt(const String& name, int value) override;
    void setAttributeInt64(const String& name, std::int64_t value) override;
    void setAttributeFloat(const String& name, float value) override;
    void setAttributeDouble(const String& name, double value) override;
    void setAttributeVec3d(const String& name, const Vec3d& value) override;
    void setAttributeColor3f(const String& name, const Color3f& value) override;

    bool getAttributeBool(const String& name, bool defaultValue, bool* found = nullptr) const override;
    String getAttributeString(const String& name, const String& defaultValue = String(),
                              bool* found = nullptr) const override;
    int getAttributeInt(const String& name, int defaultValue, bool* found = nullptr) const override;
    std::int64_t getAttributeInt64(const String& name, std::int64_t defaultValue,
                                   bool* found = nullptr) const override;
    float getAttributeFloat(const String& name, float defaultValue, bool* found = nullptr) const override;
    double getAttributeDouble(const String& name, double defaultValue, bool* found = nullptr) const override;
    Vec3d getAttributeVec3d(const String& name, const Vec3d& defaultValue,
                            bool* found = nullptr) const override;
    Color3f getAttributeColor3f(const String& name, const Color3f& defaultValue,
                                bool* found = nullptr) const override;

    void getAttributes(std::vector<String>& names, std::vector<String>& values) const override;

    const XmlElement* firstChildElement(const String& name) const override;
    XmlElement* firstChildElement(const String& name) override;
    const XmlElement* firstChildElement() const override;
    XmlElement* firstChildElement() override;
    const XmlElement* nextSiblingElement(const String& name) const override;
    XmlElement* nextSiblingElement(const String& name) override;
    const XmlElement* nextSiblingElement() const override;
    XmlElement* nextSiblingElement() override;

    XmlElement* addChildElement(const String& name, const String& text = String()) override;
    bool removeChild(XmlElement* child) override;

    String name() const override;
    String valueText() const override;
    bool setValueText(const String& text) override;

    // Raw (8-bit) attribute value; null when missing.
    const char* rawAttribute(const String& name) const;
};

class XmlDocumentImpl : public XmlDocument, public TiXmlDocument
{
public:
    XmlDocumentImpl();
    ~XmlDocumentImpl() override;

    void clear() override;
    bool hasError() const override;
    XmlElement* createRootElement(const String& name, int id = -1,
                                  const String& nameSpace = String()) override;
    const XmlElement* getRootElement(const String& name = String()) const override;
    XmlElement* getRootElement(const String& name = String()) override;
    bool loadFile(const String& fileName) override;
    bool saveFile(const String& fileName) const override;
    bool saveCompactFile(const String& fileName) const override;
    bool setFromRawData(const Array<unsigned char>& data) override;
    void getAsRawData(Array<unsigned char>& data) const override;

private:
    bool takeOver(const TiXmlDocument& parsed);
};

// Deepest element nesting that the parser and the tree code accept. TinyXML parses, copies
// and deletes trees recursively, so hostile input nested without bound would exhaust the
// stack; the documents of the system nest a few levels deep.
constexpr int XML_MAX_NESTING_DEPTH = 1000;

// An upper estimate of the element nesting depth of an XML text (tags, comments, CDATA,
// processing instructions and quoted attribute values are recognised). Stops counting and
// answers a value above `limit` as soon as the limit is passed.
int xmlNestingDepth(const char* text, std::size_t size, int limit);

} // namespace gzn
