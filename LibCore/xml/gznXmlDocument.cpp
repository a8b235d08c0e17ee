/*
 * Implements the XML document over TinyXML: creating a root, loading from a file or from bytes,
 * and printing in three forms. Loading reads the bytes and makes them NUL-terminated, rejects
 * nesting deeper than XML_MAX_NESTING_DEPTH, parses into a temporary TiXmlDocument, and takeOver
 * copies its root into new XmlElementImpl nodes appended to this document. Because only copies are
 * appended, every element in the tree is an XmlElementImpl. create() switches TinyXML's
 * white-space condensing off once for the whole process.
 */
#include <cstdio>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "LibCore/xml/gznXmlDocumentImpl.h"
#include "LibCore/xml/gznXmlNamespace.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileNames.h"

namespace gzn {

namespace {

// A file name as the bytes the file system knows it by.
std::string fileNameBytes(const String& fileName)
{
    // The name goes through a wide string to the platform's UTF-8 file-name encoding, the form
    // openFileUtf8 takes.
    return qplatform::encodeFileNameUtf8(fileName.toStdWString());
}

// Copies the attributes of a parsed element byte for byte.
void copyAttributes(const TiXmlElement& from, TiXmlElement& to)
{
    // SetAttribute replaces an existing attribute's value in place, which is how a parsed "xmlns"
    // overrides the one set by createRootElement.
    for (const TiXmlAttribute* a = from.FirstAttribute(); a; a = a->Next())
        to.SetAttribute(a->Name(), a->Value());
}

// Copies text children first, then element children (recursively). Names are copied byte
// for byte, so UTF-8 names survive the take-over unchanged.
void copyChildren(const TiXmlElement& from, TiXmlElement& to)
{
    // Two passes: all text children first, then all elements, so their interleaving is lost;
    // comments and other node kinds are not copied. The CDATA flag is kept.
    for (const TiXmlNode* n = from.FirstChild(); n; n = n->NextSibling()) {
        if (const TiXmlText* t = n->ToText()) {
            TiXmlText* copy = new TiXmlText(t->Value());
            copy->SetCDATA(t->CDATA());
            to.LinkEndChild(copy);
        }
    }
    for (const TiXmlElement* e = from.FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Each copy is a new XmlElementImpl owned by its parent through LinkEndChild. The
        // recursion is bounded because the nesting check runs before parsing.
        XmlElementImpl* copy = new XmlElementImpl(e->Value());
        to.LinkEndChild(copy);
        copyAttributes(*e, *copy);
        copyChildren(*e, *copy);
    }
}

// Reads a whole open file; false on a read error or a size that does not fit in memory.
bool readAll(std::FILE* file, std::vector<char>& bytes)
{
    // Reads in 64 KiB chunks; a short read ends the loop, and ferror tells a read error from the
    // end of the file. insert can throw bad_alloc, which loadFile catches.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        if (n < sizeof buffer)
            return std::ferror(file) == 0;
    }
}

} // namespace

XmlDocument::~XmlDocument() = default;

ref<XmlDocument> XmlDocument::create()
{
    // A process-wide switch of the XML library: always set to the same value, once.
    static std::once_flag condenseOff;
    // call_once sets the switch exactly once, even when documents are created from several
    // threads.
    std::call_once(condenseOff, [] { TiXmlBase::SetCondenseWhiteSpace(false); });
    return ref<XmlDocument>(new XmlDocumentImpl());
}

XmlDocumentImpl::XmlDocumentImpl()
{
    // The declaration is the first node; clear() deletes it along with the rest.
    LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
}

XmlDocumentImpl::~XmlDocumentImpl() = default;

void XmlDocumentImpl::clear()
{
    Clear();
}

bool XmlDocumentImpl::hasError() const
{
    return Error();
}

XmlElement* XmlDocumentImpl::createRootElement(const String& name, int id, const String& nameSpace)
{
    // xmlUtf8 turns any name into well-formed UTF-8; "xmlns" is set before "ID", which fixes their
    // printed order.
    XmlElementImpl* root = new XmlElementImpl(xmlUtf8(name).c_str());
    if (!nameSpace.isEmpty())
        root->setAttributeString(String("xmlns"), nameSpace);
    if (id >= 0)
        root->setAttributeInt(String("ID"), id);
    // The root is appended after any existing nodes; getRootElement returns the first element, so
    // an earlier root keeps precedence.
    LinkEndChild(root);
    return root;
}

const XmlElement* XmlDocumentImpl::getRootElement(const String& name) const
{
    // dynamic_cast gives null if the first element is not an XmlElementImpl; names are compared as
    // UTF-8 bytes.
    const XmlElementImpl* root = dynamic_cast<const XmlElementImpl*>(FirstChildElement());
    if (!root)
        return nullptr;
    if (!name.isEmpty() && std::string(root->Value()) != xmlUtf8(name))
        return nullptr;
    return root;
}

XmlElement* XmlDocumentImpl::getRootElement(const String& name)
{
    return const_cast<XmlElement*>(static_cast<const XmlDocumentImpl*>(this)->getRootElement(name));
}

bool XmlDocumentImpl::takeOver(const TiXmlDocument& parsed)
{
    // Without a parsed root nothing is added and the call fails.
    const TiXmlElement* parsedRoot = parsed.FirstChildElement();
    if (!parsedRoot)
        return false;
    XmlElementImpl* root = static_cast<XmlElementImpl*>(
        createRootElement(String::fromUtf8(parsedRoot->Value()), -1, String(XML_NAMESPACE_URI)));
    // createRootElement cleaned the name through xmlUtf8; SetValue restores the parsed bytes so
    // the name survives byte for byte.
    root->SetValue(parsedRoot->Value());
    copyAttributes(*parsedRoot, *root);
    copyChildren(*parsedRoot, *root);
    return true;
}

bool XmlDocumentImpl::loadFile(const String& fileName)
{
    // Opened in binary mode, so line ends arrive untouched and are normalised below.
    std::FILE* file = qplatform::openFileUtf8(fileNameBytes(fileName).c_str(), "rb");
    if (!file)
        return false;
    try {
        std::vector<char> bytes;
        const bool readOk = readAll(file, bytes);
        std::fclose(file);
        if (!readOk)
            return false;
        // As the XML library's own file loading does: carriage-return line ends (CR LF or
        // a lone CR) become line feeds.
        std::size_t out = 0;
        // Compacts in place; out never passes in. Example: "a\r\nb\rc" becomes "a\nb\nc".
        for (std::size_t in = 0; in < bytes.size(); ++in) {
            if (bytes[in] == '\r') {
                bytes[out++] = '\n';
                if (in + 1 < bytes.size() && bytes[in + 1] == '\n')
                    ++in;
            } else {
                bytes[out++] = bytes[in];
            }
        }
        bytes.resize(out);
        // The parser and the nesting scan both read up to this NUL.
        bytes.push_back('\0');
        if (xmlNestingDepth(bytes.data(), bytes.size(), XML_MAX_NESTING_DEPTH) > XML_MAX_NESTING_DEPTH)
            return false;
        TiXmlDocument parsed;
        parsed.Parse(bytes.data(), nullptr, TIXML_DEFAULT_ENCODING);
        if (parsed.Error())
            return false;
        return takeOver(parsed);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool XmlDocumentImpl::saveFile(const String& fileName) const
{
    // Both the write and the close must succeed: buffered output can fail only when it is flushed
    // at fclose.
    std::FILE* file = qplatform::openFileUtf8(fileNameBytes(fileName).c_str(), "w");
    if (!file)
        return false;
    const bool written = SaveFile(file);
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool XmlDocumentImpl::saveCompactFile(const String& fileName) const
{
    TiXmlPrinter printer;
    // Stream printing adds no indentation and no line breaks.
    printer.SetStreamPrinting();
    Accept(&printer);
    std::FILE* file = qplatform::openFileUtf8(fileNameBytes(fileName).c_str(), "wb");
    if (!file)
        return false;
    // A short write counts as failure.
    const bool written = std::fwrite(printer.CStr(), 1, printer.Size(), file) == printer.Size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool XmlDocumentImpl::setFromRawData(const Array<unsigned char>& data)
{
    const std::size_t size = static_cast<std::size_t>(data.size());
    // Empty input clears the document, declaration included, and succeeds.
    if (size == 0) {
        clear();
        return true;
    }
    try {
        const char* bytes = reinterpret_cast<const char*>(data.ptr());
        // The parser reads a NUL-terminated text: a final '>' is kept and a NUL appended;
        // any other final byte (a line feed, typically) gives way to the NUL.
        std::vector<char> text;
        // Example: "<R/>\n" (5 bytes) gets its line feed replaced by the NUL; "<R/>" gets a NUL
        // appended. Any other final byte is dropped the same way.
        if (bytes[size - 1] == '\0') {
            text.assign(bytes, bytes + size);
        } else {
            text.reserve(size + 1);
            text.assign(bytes, bytes + size);
            if (text.back() == '>')
                text.push_back('\0');
            else
                text.back() = '\0';
        }
        // The same nesting limit as loadFile, checked before the recursive parser runs.
        if (xmlNestingDepth(text.data(), text.size(), XML_MAX_NESTING_DEPTH) > XML_MAX_NESTING_DEPTH)
            return false;
        TiXmlDocument parsed;
        parsed.Parse(text.data(), nullptr, TIXML_DEFAULT_ENCODING);
        if (parsed.Error())
            return false;
        return takeOver(parsed);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void XmlDocumentImpl::getAsRawData(Array<unsigned char>& data) const
{
    TiXmlPrinter printer;
    // One tab per level and a line feed after each line.
    printer.SetIndent("\t");
    printer.SetLineBreak("\n");
    Accept(&printer);
    data.assign(reinterpret_cast<const unsigned char*>(printer.CStr()), printer.Size());
}

// Scans for tags without parsing. Example: "<a x='>'><b/></a>" ignores the quoted '>', raises
// depth to 1 at a, does not count the self-closing b, and drops back to 0 at "</a>", so the answer
// is 1.
int xmlNestingDepth(const char* text, std::size_t size, int limit)
{
    auto startsWith = [&](std::size_t at, const char* s) {
        for (std::size_t k = 0; s[k]; ++k) {
            if (at + k >= size || text[at + k] != s[k])
                return false;
        }
        return true;
    };
    auto skipPast = [&](std::size_t at, const char* s) {
        for (; at < size && text[at]; ++at) {
            if (startsWith(at, s))
                return at + std::char_traits<char>::length(s);
        }
        // A missing terminator returns size, which ends the scan.
        return size;
    };
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    while (i < size && text[i]) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        if (startsWith(i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (startsWith(i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (startsWith(i, "<?") || startsWith(i, "<!")) {
            i = skipPast(i + 2, ">");
        } else if (startsWith(i, "</")) {
            // Stray closing tags never take the depth below zero.
            if (depth > 0)
                --depth;
            i = skipPast(i + 2, ">");
        } else {
            // A start tag: find its end outside quoted values; "/>" closes it at once.
            std::size_t j = i + 1;
            char quote = 0;
            bool selfClosing = false;
            for (; j < size && text[j]; ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    // j is at least i + 1 here, so text[j - 1] stays inside the tag.
                    selfClosing = text[j - 1] == '/';
                    break;
                }
            }
            // Stops as soon as the limit is passed: 100000 "<a>" tags are scanned only up to depth
            // 1001.
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
            // A start tag with no closing '>' ends the scan.
            i = j < size ? j + 1 : size;
        }
    }
    return deepest;
}

} // namespace gzn
