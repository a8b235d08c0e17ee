// The XML reader of the VTK readers: cuts a file into tags, builds the element tree, records
// where array contents begin and end, and steps over them without reading them.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <dirent.h>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vtk/VtuReader_p.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFileNames.h"

namespace vtkxml {

// Every file opened or listed goes through this conversion of the wide name to UTF-8, so both
// readers and directory listings see the same bytes.
std::string utf8Name(const WqString& name)
{
    return qplatform::encodeFileNameUtf8(std::wstring(name.GetPtr()));
}

// Each byte becomes the wide character of the same value, read as unsigned so byte 0xE9 gives
// U+00E9 and not a negative value; a multi-byte UTF-8 character therefore becomes several wide
// characters, one per byte.
WqString wide(const std::string& text)
{
    std::wstring w;
    w.reserve(text.size());
    for (unsigned char c : text)
        w.push_back(static_cast<wchar_t>(c));
    return WqString(w.c_str());
}

// Reverses wide(): characters up to 0xFF go back to their byte, any higher one becomes '?', so a
// byte string widened and narrowed again comes back unchanged.
std::string narrow(const WqString& text)
{
    std::string s;
    for (const wchar_t* p = text.GetPtr(); *p; ++p)
        s.push_back(*p <= 0xFF ? static_cast<char>(*p) : '?');
    return s;
}

gzn::Logger* vtkLogger()
{
    return gzn::LogManager::instance()->logger("mor.comp.ImportCae");
}

// Any earlier file is closed and the failed flag cleared first, so a reused stream starts fresh;
// the length is taken once here and bounds every later seek and readString, and a file whose
// length cannot be found is closed again so an open stream always has a known size.
bool VtkStream::open(const std::string& utf8)
{
    close();
    m_failed = false;
    m_file = qplatform::openFileUtf8(utf8.c_str(), "rb");
    if (!m_file)
        return false;
    m_size = qplatform::streamLength(m_file);
    if (m_size < 0) {
        close();
        return false;
    }
    return true;
}

// Safe to call twice or on a stream never opened: the pointer is cleared after closing, and the
// failed flag is left as it is.
void VtkStream::close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

// Nothing is read once the stream has failed or is closed; reaching end of file sets the failed
// flag, so later get and read calls also stop until a seek clears it.
bool VtkStream::get(char& c)
{
    if (!good())
        return false;
    int v = getc_unlocked(m_file);
    if (v == EOF) {
        m_failed = true;
        return false;
    }
    c = static_cast<char>(v);
    return true;
}

// A short read marks the stream failed but still returns how many bytes arrived, so callers
// compare the result with n.
std::size_t VtkStream::read(void* buffer, std::size_t n)
{
    if (!good())
        return 0;
    std::size_t got = std::fread(buffer, 1, n, m_file);
    if (got != n)
        m_failed = true;
    return got;
}

// The remaining length is checked before the buffer is sized, so a huge count taken from the file
// cannot allocate more than the file holds; with size 100 and position 90, a request for 11 bytes
// fails without reading.
bool VtkStream::readString(std::string& text, std::size_t n)
{
    text.clear();
    if (!good())
        return false;
    // Never size a buffer beyond what the file can hold.
    std::int64_t here = tell();
    if (here < 0 || static_cast<std::uint64_t>(m_size - here) < n) {
        m_failed = true;
        return false;
    }
    text.resize(n);
    std::size_t got = read(&text[0], n);
    text.resize(got);
    return got == n;
}

// -1 when no file is open; callers treat a negative position as failure.
std::int64_t VtkStream::tell() const
{
    return m_file ? qplatform::streamTell(m_file) : -1;
}

// The end of the file itself is a valid position but nothing beyond it; a successful seek clears
// both the failed flag and the FILE's error and end-of-file indicators, which is how parsing
// resumes after a get ran into the end.
bool VtkStream::seek(std::int64_t position)
{
    if (!m_file)
        return false;
    if (position < 0 || position > m_size) {
        m_failed = true;
        return false;
    }
    m_failed = false;
    std::clearerr(m_file);
    if (!qplatform::streamSeek(m_file, position, SEEK_SET)) {
        m_failed = true;
        return false;
    }
    return true;
}

// ASCII-only lowering, used so attribute values such as "LittleEndian" or "UInt64" compare without
// regard to case.
static std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace vtkxml

using vtkxml::VtkStream;

namespace {

// Elements nest no deeper than this; deeper trees are refused instead of exhausting the stack.
constexpr int kMaxDepth = 256;

// from_chars accepts neither leading whitespace nor '+', so both are stepped over first; then the
// longest leading number is taken, so " +42" and "42abc" give 42, while "abc" or a value out of
// the int64 range gives false.
bool parseInt64Prefix(const std::string& s, std::int64_t& value)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    const char* b = s.data() + i;
    if (i < s.size() && s[i] == '+')
        ++b;
    auto r = std::from_chars(b, s.data() + s.size(), value);
    return r.ec == std::errc();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// VtkXmlFile

VtkXmlFile::VtkXmlFile(const WqString& fileName) : m_fileName(fileName), m_logger(vtkxml::vtkLogger()) {}

// Deleting the root frees the whole element tree, since each element deletes its children.
VtkXmlFile::~VtkXmlFile()
{
    delete m_rootElement;
}

// Only the value 1, which readFileInfo stores for LittleEndian, avoids swapping; any other value
// swaps.
bool VtkXmlFile::swapBytes() const
{
    return m_byteOrder != 1;  // the host is little-endian
}

// Skips everything up to the next '<' (text between tags is dropped), then collects up to the
// first '>'; comments and processing instructions are passed over, and end tags are passed over
// only when skipEndTags is set, as when looking for the root.
bool VtkXmlFile::nextTag(VtkStream& stream, std::string& tag, bool skipEndTags) const
{
    for (;;) {
        char c = 0;
        bool found = false;
        while (stream.get(c)) {
            if (c == '<') {
                found = true;
                break;
            }
        }
        if (!found) {
            m_logger->error(gzn::String("Failed to parse Xml file %1. Read failed while looking for next tag.")
                                .arg(gzn::String(m_fileName.GetPtr())),
                            GZN_CODE_LOCATION);
            m_logger->error(gzn::String("Failed to parse Xml file %1. Next tag not found.")
                                .arg(gzn::String(m_fileName.GetPtr())),
                            GZN_CODE_LOCATION);
            return false;
        }
        tag = "<";
        bool closed = false;
        while (stream.get(c)) {
            tag.push_back(c);
            if (c == '>') {
                closed = true;
                break;
            }
        }
        if (!closed) {
            tag.clear();
            m_logger->error(gzn::String("Failed to parse Xml file %1. Read failed while looking for end of tag.")
                                .arg(gzn::String(m_fileName.GetPtr())),
                            GZN_CODE_LOCATION);
            return false;
        }
        if (tag.compare(0, 4, "<!--") == 0 || tag.compare(0, 2, "<?") == 0)
            continue;
        // Without skipEndTags the end tag is returned, because an element's parse needs it to find
        // where it ends.
        if (skipEndTags && tag.compare(0, 2, "</") == 0)
            continue;
        return true;
    }
}

// Reads the three root attributes that control how data arrays are decoded: compressor 0 means
// zlib and 1 none, header items are 4 or 8 bytes, and an absent byte_order leaves the byte order
// as it was; an unrecognized value fails the parse.
bool VtkXmlFile::readFileInfo()
{
    if (!m_rootElement) {
        m_logger->error(gzn::String("VtkXmlFile::readFileInfo() - No root element found in file %1")
                            .arg(gzn::String(m_fileName.GetPtr())),
                        GZN_CODE_LOCATION);
        return true;
    }
    std::string byteOrder = vtkxml::lower(m_rootElement->stringAttribute("byte_order", ""));
    if (byteOrder == "bigendian")
        m_byteOrder = 0;
    else if (byteOrder == "littleendian")
        m_byteOrder = 1;
    else if (!byteOrder.empty()) {
        m_logger->error(gzn::String("Error reading Vtu file : unknown byte order %1.").arg(byteOrder.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    std::string compressor = vtkxml::lower(m_rootElement->stringAttribute("compressor", ""));
    if (compressor == "vtkzlibdatacompressor")
        m_compressor = 0;
    else if (compressor.empty())
        m_compressor = 1;
    else {
        m_logger->error(gzn::String("Error reading Vtu file : unknown compressor %1.").arg(compressor.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    std::string header = vtkxml::lower(m_rootElement->stringAttribute("header_type", ""));
    if (header == "uint32" || header.empty())
        m_headerItemSize = 4;
    else if (header == "uint64")
        m_headerItemSize = 8;
    else {
        m_logger->error(gzn::String("Error reading Vtu file : unsupported header type %1.").arg(header.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

// An upper bound on decoded bytes derived from the file size: a 1000-byte file allows 1000 items
// uncompressed or 1032000 with zlib; a size not yet known counts as 0.
std::uint64_t VtkXmlFile::maxItemCount() const
{
    // zlib inflates one byte to at most about 1032.
    const std::uint64_t bytes = m_fileSize > 0 ? static_cast<std::uint64_t>(m_fileSize) : 0;
    return m_compressor == 0 ? bytes * 1032 : bytes;
}

// Opens the file, builds the root from the first start tag, reads the file's encoding settings
// from it and then parses the whole tree recursively; readFileInfo must run before the tree is
// parsed because binary data arrays use its byte order, compressor and header size while their
// content is skipped.
bool VtkXmlFile::parse()
{
    VtkStream stream;
    const std::string utf8 = vtkxml::utf8Name(m_fileName);
    if (!stream.open(utf8)) {
        const std::string problem = qplatform::fileReadProblemUtf8(utf8.c_str());
        m_logger->error(gzn::String("Failed to parse Xml file %1. Could not open file%2")
                            .arg(gzn::String(m_fileName.GetPtr()))
                            .arg(problem.empty() ? "." : (": " + problem + ".").c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    m_fileSize = stream.size();
    try {
        std::string tag;
        if (!nextTag(stream, tag, true))
            return false;
        // A second parse replaces the earlier tree, so pointers into the old one are no longer
        // valid.
        delete m_rootElement;
        m_rootElement = new VtkXmlElement(this);
        bool needsParse = false;
        // A root that closes itself ("<VTKFile/>") holds nothing and is refused.
        if (!m_rootElement->initFromStartTag(nullptr, tag, needsParse) || !needsParse)
            return false;
        if (!readFileInfo())
            return false;
        if (!m_rootElement->parse(stream))
            return false;
        // Recorded only when exactly one AppendedData element exists: its content start (the byte
        // after '_') becomes the base of appended offsets, and an encoding of "raw" is stored as
        // 1, anything else as 0.
        if (m_rootElement->childElementCount("AppendedData") == 1) {
            VtkXmlElement* appended = m_rootElement->childElement("AppendedData", 0);
            std::string encoding = appended->stringAttribute("encoding", "");
            m_appendedDataEncoding = encoding == "raw" ? 1 : 0;
            m_appendedDataPosition = appended->contentStart();
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error(gzn::String("Failed to parse Xml file %1. Out of memory.").arg(gzn::String(m_fileName.GetPtr())),
                        GZN_CODE_LOCATION);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// VtkXmlElement

VtkXmlElement::VtkXmlElement(VtkXmlFile* file) : m_file(file), m_logger(vtkxml::vtkLogger()) {}

// Each element owns its children; they are appended only after parsing successfully, so no
// half-built child remains in the list.
VtkXmlElement::~VtkXmlElement()
{
    for (VtkXmlElement* child : m_childElements)
        delete child;
}

std::size_t VtkXmlElement::childElementCount(const std::string& name) const
{
    std::size_t n = 0;
    for (const VtkXmlElement* child : m_childElements)
        if (child->m_name == name)
            ++n;
    return n;
}

// The index is the position among siblings of the same name, set in initFromStartTag, so (name, 0)
// is the first such child; null when there are fewer.
VtkXmlElement* VtkXmlElement::childElement(const std::string& name, std::uint64_t index) const
{
    for (VtkXmlElement* child : m_childElements)
        if (child->m_name == name && child->m_index == index)
            return child;
    return nullptr;
}

// Null both when the child is missing and when it occurs more than once, so callers treat
// duplicates as missing.
VtkXmlElement* VtkXmlElement::uniqueChildElement(const std::string& name) const
{
    return childElementCount(name) == 1 ? childElement(name, 0) : nullptr;
}

// Values are already entity-decoded; def is returned only when the attribute is absent, not when
// it is empty.
std::string VtkXmlElement::stringAttribute(const std::string& name, const std::string& def) const
{
    auto it = m_attributes.find(name);
    return it == m_attributes.end() ? def : it->second;
}

// The tail is kept whole and the head is cut so the result fits QELR_MAX_NAME_LENGTH; with a limit
// of 8, head "Boundary" and tail " 12" give "Bound 12", and a tail of 8 or more characters is
// itself cut to the limit.
std::wstring vtkxml::fittedName(const std::wstring& head, const std::wstring& tail)
{
    const std::size_t max = QELR_MAX_NAME_LENGTH;
    if (head.size() + tail.size() <= max)
        return head + tail;
    if (tail.size() >= max)
        return tail.substr(0, max);
    return head.substr(0, max - tail.size()) + tail;
}

// Returns false and leaves out untouched when the attribute is absent; otherwise cuts to the
// length limit in bytes before widening, and logs a warning when anything was cut.
bool VtkXmlElement::nameAttribute(const std::string& name, std::wstring& out) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return false;
    // Bytes widen one to one: the first bytes are the name's first characters.
    const std::string& text = it->second;
    const std::size_t keep = std::min<std::size_t>(text.size(), QELR_MAX_NAME_LENGTH);
    out.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(keep));
    // assign() may sign-extend bytes above 0x7F; going back through unsigned char gives each byte
    // its own value, matching wide().
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(static_cast<unsigned char>(c));
    if (keep < text.size())
        vtkxml::vtkLogger()->warning(gzn::String("Warning while reading %1: the %2 of a %3 element has %4 characters; "
                                                 "it is cut to its first %5.")
                                         .arg(gzn::String(m_file ? m_file->fileName().GetPtr() : L""))
                                         .arg(name.c_str())
                                         .arg(m_name.c_str())
                                         .arg(static_cast<unsigned long long>(text.size()))
                                         .arg(QELR_MAX_NAME_LENGTH),
                                     GZN_CODE_LOCATION);
    return true;
}

// A missing file attribute passes here; only a present one longer than 4096 bytes is logged and
// refused.
bool VtkXmlElement::fileAttributeFits() const
{
    // The longest path the system opens (PATH_MAX on Linux).
    const std::size_t kMaxFileNameBytes = 4096;
    auto it = m_attributes.find("file");
    if (it == m_attributes.end() || it->second.size() <= kMaxFileNameBytes)
        return true;
    vtkxml::vtkLogger()->error(gzn::String("Error reading data set: its file name of %1 bytes is longer than a file name can be.")
                                   .arg(static_cast<unsigned long long>(it->second.size())),
                               GZN_CODE_LOCATION);
    return false;
}

int VtkXmlElement::intAttribute(const std::string& name, int def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return def;
    return vtkxml::wide(it->second).ToInt(0);
}

// def applies only when the attribute is absent; a present value that does not begin with a number
// gives 0, while " +42" or "42 " give 42.
std::int64_t VtkXmlElement::int64Attribute(const std::string& name, std::int64_t def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return def;
    std::int64_t v = 0;
    return parseInt64Prefix(it->second, v) ? v : 0;
}

double VtkXmlElement::doubleAttribute(const std::string& name, double def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return def;
    return vtkxml::wide(it->second).ToDouble(std::numeric_limits<double>::quiet_NaN());
}

// Unlike int64Attribute, no whitespace or sign is accepted: "-1", " 5" and anything above
// INT64_MAX give 0, while a trailing suffix is ignored ("12x" gives 12); seekToData passes -1 as
// def to tell an absent offset from a present one.
std::int64_t VtkXmlElement::streamPosAttribute(const std::string& name, std::int64_t def) const
{
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
        return def;
    std::uint64_t v = 0;
    const std::string& s = it->second;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || v > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    return static_cast<std::int64_t>(v);
}

// Returns whether anything changed; only the named entities in the table are decoded, numeric ones
// such as "&#60;" stay as written, and since "&lt;" is handled before "&amp;", "&amp;lt;" ends as
// "&lt;".
bool VtkXmlElement::replaceEntities(std::string& str)
{
    if (str.find('&') == std::string::npos)
        return false;
    static const char* const kEntities[][2] = {{"&lt;", "<"},     {"&gt;", ">"},   {"&quot;", "\""},
                                               {"&apos;", "'"},   {"&nbsp;", " "}, {"&amp;", "&"}};
    bool changed = false;
    for (const auto& e : kEntities) {
        std::size_t len = std::strlen(e[0]);
        // Searching again from the start after each replacement undoes repeated escaping
        // (&amp;amp; gives "&"). A new match can begin at most len - 1 characters before the
        // replaced one, so the search resumes there: the same result, in linear time.
        std::size_t pos = str.find(e[0]);
        while (pos != std::string::npos) {
            str.replace(pos, len, e[1]);
            changed = true;
            pos = str.find(e[0], pos >= len - 1 ? pos - (len - 1) : 0);
        }
    }
    return changed;
}

// The name ends at the first space, or, with no space, at a '>' that must close the tag;
// attributes are then taken one '=' at a time, names trimmed and values quoted with either quote
// and entity-decoded, and the tag's closing ">" or "/>" is ignored once no '=' remains.
bool VtkXmlElement::readStartTag(const std::string& tag)
{
    std::size_t nameEnd = tag.find(' ');
    if (nameEnd == std::string::npos) {
        std::size_t gt = tag.find('>');
        if (gt == std::string::npos || gt + 1 != tag.size()) {
            m_logger->error(gzn::String("Incorrect syntax in Xml element start tag\n%1").arg(tag.c_str()),
                            GZN_CODE_LOCATION);
            return false;
        }
        nameEnd = gt;
    }
    // "<DataArray type=...>" gives "DataArray", "<Piece>" gives "Piece" (name ending at '>'), and
    // "<PointData/>" gives "PointData/" until the slash below is dropped.
    m_name = tag.substr(1, nameEnd - 1);
    // "<PointData/>": the slash closes the element and is not part of its name.
    if (!m_name.empty() && m_name.back() == '/')
        m_name.pop_back();
    std::size_t pos = nameEnd;
    for (;;) {
        std::size_t eq = tag.find('=', pos);
        if (eq == std::string::npos)
            return true;
        std::string attrName = tag.substr(pos, eq - pos);
        const char* ws = " \n\r\t";
        std::size_t b = attrName.find_first_not_of(ws);
        std::size_t e = attrName.find_last_not_of(ws);
        attrName = b == std::string::npos ? std::string() : attrName.substr(b, e - b + 1);
        std::size_t v = eq + 1;
        while (v < tag.size() && tag[v] == ' ')
            ++v;
        if (v >= tag.size()) {
            m_logger->error(gzn::String("Did not find attribute value for %1 in start tag\n%2")
                                .arg(attrName.c_str())
                                .arg(tag.c_str()),
                            GZN_CODE_LOCATION);
            return false;
        }
        char q = tag[v];
        if (q != '"' && q != '\'') {
            m_logger->error(gzn::String("Attribute %1 value does not start with \" or ' in start tag\n%2")
                                .arg(attrName.c_str())
                                .arg(tag.c_str()),
                            GZN_CODE_LOCATION);
            return false;
        }
        std::size_t close = tag.find(q, v + 1);
        if (close == std::string::npos) {
            m_logger->error(gzn::String("Attribute %1 value is not properly quoted in start tag\n%2")
                                .arg(attrName.c_str())
                                .arg(tag.c_str()),
                            GZN_CODE_LOCATION);
            return false;
        }
        std::string value = tag.substr(v + 1, close - v - 1);
        replaceEntities(value);
        m_attributes.emplace(attrName, value);  // a repeated attribute keeps its first value
        // Parsing resumes after the closing quote, so an '=' inside a value is never taken for the
        // start of another attribute.
        pos = close + 1;
        while (pos < tag.size() && tag[pos] == ' ')
            ++pos;
    }
}

// The parent must already hold its earlier children: m_index counts siblings of the same name
// before this element is appended in parse, so the first Piece gets 0 and the second 1; paths join
// names with dots, as in "VTKFile.UnstructuredGrid.Piece".
bool VtkXmlElement::initFromStartTag(VtkXmlElement* parent, const std::string& tag, bool& needsParse)
{
    m_parent = parent;
    needsParse = true;
    if (!readStartTag(tag))
        return false;
    m_path = (parent && !parent->m_path.empty()) ? parent->m_path + "." + m_name : m_name;
    m_index = parent ? parent->childElementCount(m_name) : 0;
    m_depth = parent ? parent->m_depth + 1 : 0;
    if (tag.size() > 1 && tag.back() == '>' && tag[tag.size() - 2] == '/')
        needsParse = false;
    return true;
}

// Content begins after the '_' marker for AppendedData, at the first non-blank character for
// DataArray (the stream is moved back onto it), and right after the start tag for anything else;
// running into the end of the file fails.
bool VtkXmlElement::markContentStart(VtkStream& stream)
{
    if (m_name == "AppendedData") {
        char c = 0;
        while (stream.get(c))
            if (c == '_') {
                m_contentStart = stream.tell();
                return m_contentStart >= 0;
            }
        return false;
    }
    if (m_name == "DataArray") {
        char c = 0;
        while (stream.get(c)) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                m_contentStart = stream.tell() - 1;
                return stream.seek(m_contentStart);
            }
        }
        return false;
    }
    m_contentStart = stream.tell();
    return stream.good();
}

// AppendedData and DataArray contents are stepped over rather than parsed; every other element
// reads tags until its own end tag, turning each start tag into a child parsed recursively.
bool VtkXmlElement::parse(VtkStream& stream)
{
    if (!markContentStart(stream))
        return false;
    if (m_name == "AppendedData")
        return parseAppendedData(stream);
    if (m_name == "DataArray") {
        bool done = false;
        return parseDataArray(stream, done);
    }
    // The root has depth 0, so elements are parsed down to depth 256 and a deeper one fails the
    // whole parse.
    if (m_depth > kMaxDepth)
        return false;
    const std::string endTag = "</" + m_name + ">";
    std::string tag;
    for (;;) {
        if (!m_file->nextTag(stream, tag, false) || tag.empty())
            return false;
        if (tag.find(endTag) != std::string::npos) {
            // The end is the '<' of the end tag: after reading "</Piece>" (8 characters) at
            // position 108, the content ends at 100.
            m_contentEnd = stream.tell() - static_cast<std::int64_t>(tag.size());
            return true;
        }
        // Any other end tag means the nesting is wrong, and the parse fails.
        if (tag.compare(0, 2, "</") == 0)
            return false;
        VtkXmlElement* child = new VtkXmlElement(m_file);
        bool needsParse = false;
        if (!child->initFromStartTag(this, tag, needsParse) || (needsParse && !child->parse(stream))) {
            delete child;
            return false;
        }
        m_childElements.push_back(child);
    }
}

// Searches backwards from the end of the file in 64 KiB blocks; each read reaches 15 bytes past
// the block so a tag straddling the boundary is still whole, and scanning from the top down finds
// the last "</AppendedData>" first.
bool VtkXmlElement::parseAppendedData(VtkStream& stream)
{
    static const char kEnd[] = "</AppendedData>";
    const std::int64_t size = stream.size();
    std::int64_t pos = size - 16;
    // Search backwards in blocks: raw bytes may spell the end tag, the last one is the real one.
    const std::int64_t block = 65536;
    std::vector<char> buf;
    std::int64_t hi = size;  // exclusive end of what is still to be searched
    while (hi > m_contentStart) {
        std::int64_t lo = std::max<std::int64_t>(m_contentStart, hi - block);
        std::int64_t readEnd = std::min<std::int64_t>(size, hi + 15);
        buf.resize(static_cast<std::size_t>(readEnd - lo));
        if (!stream.seek(lo) || stream.read(buf.data(), buf.size()) != buf.size())
            return false;
        for (std::int64_t p = hi - 1; p >= lo; --p) {
            if (p > pos)
                continue;
            std::size_t off = static_cast<std::size_t>(p - lo);
            // The length check keeps the comparison inside the bytes actually read near the end of
            // the file.
            if (buf[off] == '<' && off + 15 <= buf.size() && std::memcmp(&buf[off], kEnd, 15) == 0) {
                m_contentEnd = p;
                // The stream is left just after the end tag so the root's parse continues with the
                // tags that follow.
                return stream.seek(p + 15);
            }
        }
        hi = lo;
    }
    return false;
}

// Binary content is jumped over by the size its header gives, but only when that size fits in the
// rest of the file, so encoded bytes are not searched for '<'; the scan then looks for
// "</DataArray>", stepping over any nested element up to its '>'.
bool VtkXmlElement::parseDataArray(VtkStream& stream, bool& parseDone)
{
    parseDone = true;
    std::uint64_t skip = skipableDataArrayBytes(stream);
    std::int64_t start = m_contentStart;
    if (skip > 0 && skip <= static_cast<std::uint64_t>(stream.size() - start))
        start += static_cast<std::int64_t>(skip);
    if (!stream.seek(start))
        return false;
    static const char kEnd[] = "</DataArray>";
    char c = 0;
    while (stream.get(c)) {
        if (c != '<')
            continue;
        std::int64_t at = stream.tell() - 1;
        std::string rest;
        // Fewer than 11 bytes left after a '<' means the end tag cannot follow, so the parse fails
        // here.
        if (!stream.readString(rest, 11)) {
            m_logger->error(gzn::String("Failed to parse Xml file %1. Read failed while looking for end tag of a data array.")
                                .arg(gzn::String(m_file->fileName().GetPtr())),
                            GZN_CODE_LOCATION);
            return false;
        }
        // kEnd + 1 is "/DataArray>", the 11 characters after the '<' already read.
        if (rest == kEnd + 1) {
            m_contentEnd = at;
            return true;
        }
        // A nested information element: stepped over up to its '>'.
        if (!stream.seek(at + 1))
            return false;
        while (stream.get(c) && c != '>') {
        }
    }
    m_logger->error(gzn::String("Failed to parse Xml file %1. Data array end tag not found.")
                        .arg(gzn::String(m_file->fileName().GetPtr())),
                    GZN_CODE_LOCATION);
    return false;
}

// Appended arrays seek to the appended data base plus their offset attribute; every other format
// seeks to the array's own content start, and a missing or empty format fails.
bool VtkXmlElement::seekToData(VtkStream& stream) const
{
    auto it = m_attributes.find("format");
    if (it == m_attributes.end() || it->second.empty())
        return false;
    if (it->second == "appended") {
        std::int64_t offset = streamPosAttribute("offset", -1);
        std::int64_t base = m_file->appendedDataPosition();
        // Comparing offset with size minus base keeps base plus offset within the file without
        // overflow: with size 1000 and base 200, offset 900 is refused.
        if (offset < 0 || base < 0 || offset > stream.size() - base)
            return false;
        return stream.seek(base + offset);
    }
    return stream.seek(m_contentStart);
}

// The number of bytes at the content start that can be jumped over without scanning; 0 means scan
// everything, as for appended arrays, whose content lies elsewhere.
std::uint64_t VtkXmlElement::skipableDataArrayBytes(VtkStream& stream) const
{
    std::string format = vtkxml::lower(stringAttribute("format", "ascii"));
    if (format == "appended")
        return 0;
    std::int64_t here = stream.tell();
    if (format == "binary") {
        bool swap = m_file->swapBytes();
        std::uint64_t isz = m_file->headerItemSize();
        std::uint64_t n = m_file->compressor() == 0 ? DataArray::readCompressedEncodedBlockSize(stream, swap, isz)
                                                    : DataArray::readUncompressedEncodedBlockSize(stream, swap, isz);
        // The position is restored so the header read leaves the stream where it was; a result of
        // 4294967295 is turned into 0, so the whole content is scanned instead.
        stream.seek(here);
        return n == 4294967295ULL ? 0 : n;
    }
    // Text content is scanned, not skipped: a count taken from the piece is a lower bound
    // only when the array holds as many numbers as the piece says, and a short array would
    // then swallow the end tag of the next one.
    return 0;
}
