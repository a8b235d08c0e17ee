#pragma once
// A reference-counted XML document. A new document holds the declaration
// (version "1.0", encoding "UTF-8", standalone "yes").
#include "LibCore/gznArray.h"
#include "LibCore/gznObject.h"
#include "LibCore/gznString.h"
#include "LibCore/xml/gznXmlElement.h"

namespace gzn {

class XmlDocument : public Object
{
public:
    // A new document. Also turns the XML library's white-space condensing off, so
    // runs of white space inside text survive parsing.
    static ref<XmlDocument> create();

    ~XmlDocument() override;

    // Deletes every node, the declaration included.
    virtual void clear() = 0;
    virtual bool hasError() const = 0;
    // Appends a new element as the last node; sets "xmlns" when the namespace is not
    // empty, then "ID" when the id is 0 or more.
    virtual XmlElement* createRootElement(const String& name, int id = -1,
                                          const String& nameSpace = String()) = 0;
    // The first element of the document; null when there is none or when a non-empty
    // name differs from its name.
    virtual const XmlElement* getRootElement(const String& name = String()) const = 0;
    virtual XmlElement* getRootElement(const String& name = String()) = 0;
    // Parses the file and takes its root element over (the document is not cleared).
    virtual bool loadFile(const String& fileName) = 0;
    // Indented by four spaces per level.
    virtual bool saveFile(const String& fileName) const = 0;
    // No indentation, no line breaks.
    virtual bool saveCompactFile(const String& fileName) const = 0;
    // Parses the bytes and takes the root element over; an empty array clears the document.
    virtual bool setFromRawData(const Array<unsigned char>& data) = 0;
    // The whole document printed with one tab per level and a line feed after each line.
    virtual void getAsRawData(Array<unsigned char>& data) const = 0;

protected:
    XmlDocument() = default;
};

} // namespace gzn
