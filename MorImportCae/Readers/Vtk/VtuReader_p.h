#pragma once
// Private classes of the VTK XML readers: a small XML reader that builds the element tree of a
// VTK file without reading array contents, the data-array decoder, and the unstructured grid
// with its pieces. Array contents are decoded on demand by seeking back into the file, so a
// grid of hundreds of megabytes costs only its tree until a request needs its numbers.
//
// Everything read from a file is checked against the file's size before memory is sized from
// it; failures are logged (category "mor.comp.ImportCae") and reported by results.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqString.h"

class QelRGeometry;
class QelRNodeGroup;
class QelRElementGroup;
class QelRResult;
class QelRDisplacement;

namespace vtkxml {

// UTF-8 form of a file name for the file system.
std::string utf8Name(const WqString& name);
// The units of narrow text (each byte widened).
WqString wide(const std::string& text);
// Byte-wise narrowing of a name (units above 0xFF become '?').
std::string narrow(const WqString& text);
gzn::Logger* vtkLogger();
// head followed by tail, head cut so that the whole keeps to QELR_MAX_NAME_LENGTH characters
// (a name made of a name from the file and a suffix of ours that tells it apart).
std::wstring fittedName(const std::wstring& head, const std::wstring& tail);

// An allocator whose resize leaves new elements uninitialised: for buffers that are written
// over at once (file bytes read, blocks inflated), where zero-filling would be a wasted pass.
template <class T>
struct UninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <class U>
    UninitAllocator(const UninitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...); }
};
using ByteBuffer = std::vector<unsigned char, UninitAllocator<unsigned char>>;

// An uninitialised buffer of n items from std::malloc, freed unless released; throws
// std::bad_alloc when memory is short. The reader's containers hand such buffers on, so that
// the grid's arrays can take them over without a copy.
template <class T>
class MallocBuffer {
public:
    MallocBuffer() = default;
    explicit MallocBuffer(std::uint64_t n) { allocate(n); }
    ~MallocBuffer() { std::free(m_data); }
    void allocate(std::uint64_t n)
    {
        std::free(m_data);
        m_data = n <= SIZE_MAX / sizeof(T) ? static_cast<T*>(std::malloc(static_cast<std::size_t>(n) * sizeof(T)))
                                           : nullptr;
        if (!m_data)
            throw std::bad_alloc();
    }
    MallocBuffer(const MallocBuffer&) = delete;
    MallocBuffer& operator=(const MallocBuffer&) = delete;
    T* get() const { return m_data; }
    T* release()
    {
        T* p = m_data;
        m_data = nullptr;
        return p;
    }

private:
    T* m_data = nullptr;
};

// Result ids pack the grid, the result and the component into one int (grid * 1000000 +
// component * 10000 + result): the parts of an id stay within these bounds so that ids never
// overflow nor collide. Arrays with more components are not converted, results past the
// limit of a grid neither, and a grid number beyond the limit is refused.
constexpr int kMaxSplitComponents = 99;
constexpr int kMaxResultsPerGrid = 9999;
constexpr int kMaxGridId = 2146;

// A read-only file stream with 64-bit positions; closed when destroyed.
class VtkStream {
public:
    VtkStream() = default;
    ~VtkStream() { close(); }
    VtkStream(const VtkStream&) = delete;
    VtkStream& operator=(const VtkStream&) = delete;

    bool open(const std::string& utf8);
    void close();
    bool isOpen() const { return m_file != nullptr; }
    // One byte; false at the end of the file or on a read error (the stream then fails).
    bool get(char& c);
    // Up to n bytes; the count read. A short count fails the stream.
    std::size_t read(void* buffer, std::size_t n);
    bool readString(std::string& text, std::size_t n);
    std::int64_t tell() const;
    bool seek(std::int64_t position);
    std::int64_t size() const { return m_size; }
    bool good() const { return m_file != nullptr && !m_failed; }

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_size = 0;
    bool m_failed = false;
};

} // namespace vtkxml

class VtkXmlElement;

class VtkXmlFile {
public:
    explicit VtkXmlFile(const WqString& fileName);
    virtual ~VtkXmlFile();
    VtkXmlFile(const VtkXmlFile&) = delete;
    VtkXmlFile& operator=(const VtkXmlFile&) = delete;

    bool parse();
    VtkXmlElement* rootElement() const { return m_rootElement; }
    const WqString& fileName() const { return m_fileName; }
    bool nextTag(vtkxml::VtkStream& stream, std::string& tag, bool skipEndTags) const;
    bool readFileInfo();

    int byteOrder() const { return m_byteOrder; }
    int compressor() const { return m_compressor; }
    std::uint64_t headerItemSize() const { return m_headerItemSize; }
    std::int64_t appendedDataPosition() const { return m_appendedDataPosition; }
    unsigned char appendedDataEncoding() const { return m_appendedDataEncoding; }
    std::int64_t fileSize() const { return m_fileSize; }
    // The most items any data array of this file can decode to: every item takes at least one
    // byte of the file, or of what the file inflates to when it is compressed. A count read
    // from the file beyond this is not in the file.
    std::uint64_t maxItemCount() const;
    // True when binary data must be byte-reversed (the file's order is not the host's).
    bool swapBytes() const;

    // File discovery.
    static WqString pvdContentExtension(const WqString& fileName);
    static bool findVtusInVtm(const WqString& fileName, std::vector<std::wstring>& vtuFiles,
                              std::vector<std::wstring>& partNames);
    static void findDataSetElements(VtkXmlElement* element, std::vector<VtkXmlElement*>& dataSetElements);
    static bool findSeriesFiles(const WqString& fileName, std::map<std::int64_t, std::wstring>& stateIndexAndFiles);

private:
    WqString m_fileName;
    VtkXmlElement* m_rootElement = nullptr;
    int m_byteOrder = 1;
    int m_compressor = 1;
    std::uint64_t m_headerItemSize = 0;
    std::int64_t m_appendedDataPosition = -1;
    unsigned char m_appendedDataEncoding = 0;
    std::int64_t m_fileSize = 0;
    gzn::Logger* m_logger;
};

class VtkXmlElement {
public:
    explicit VtkXmlElement(VtkXmlFile* file);
    virtual ~VtkXmlElement();
    VtkXmlElement(const VtkXmlElement&) = delete;
    VtkXmlElement& operator=(const VtkXmlElement&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& path() const { return m_path; }
    std::uint64_t index() const { return m_index; }
    VtkXmlElement* parent() const { return m_parent; }
    VtkXmlFile* file() const { return m_file; }
    const std::vector<VtkXmlElement*>& childElements() const { return m_childElements; }
    std::int64_t contentStart() const { return m_contentStart; }
    std::int64_t contentEnd() const { return m_contentEnd; }

    std::size_t childElementCount(const std::string& name) const;
    VtkXmlElement* childElement(const std::string& name, std::uint64_t index) const;
    VtkXmlElement* uniqueChildElement(const std::string& name) const;
    bool hasAttribute(const std::string& name) const { return m_attributes.count(name) != 0; }
    std::string stringAttribute(const std::string& name, const std::string& def) const;
    // A name the file gives (a block's, a piece's): the attribute's text widened, at most
    // QELR_MAX_NAME_LENGTH characters; a longer one is cut, with a warning. False when absent.
    bool nameAttribute(const std::string& name, std::wstring& out) const;
    int intAttribute(const std::string& name, int def) const;
    // As intAttribute, 64-bit.
    std::int64_t int64Attribute(const std::string& name, std::int64_t def) const;
    // def when the attribute is absent, NaN when its text is not a number.
    double doubleAttribute(const std::string& name, double def) const;
    // False, with an error line, when the data set's "file" attribute is longer than any file
    // name can be: such a name is refused before it is copied into paths and messages.
    bool fileAttributeFits() const;
    std::int64_t streamPosAttribute(const std::string& name, std::int64_t def) const;

    bool readStartTag(const std::string& tag);
    bool initFromStartTag(VtkXmlElement* parent, const std::string& tag, bool& needsParse);
    bool parse(vtkxml::VtkStream& stream);
    bool markContentStart(vtkxml::VtkStream& stream);
    bool parseDataArray(vtkxml::VtkStream& stream, bool& parseDone);
    bool parseAppendedData(vtkxml::VtkStream& stream);
    bool seekToData(vtkxml::VtkStream& stream) const;
    std::uint64_t skipableDataArrayBytes(vtkxml::VtkStream& stream) const;
    static bool replaceEntities(std::string& str);

private:
    VtkXmlFile* m_file;
    std::string m_name;
    std::string m_path;
    std::uint64_t m_index = 0;
    std::map<std::string, std::string> m_attributes;
    std::int64_t m_contentStart = 0;
    std::int64_t m_contentEnd = 0;
    std::vector<VtkXmlElement*> m_childElements;
    VtkXmlElement* m_parent = nullptr;
    gzn::Logger* m_logger;
    int m_depth = 0;
};

class DataArray {
public:
    struct CompressionHeader {
        std::uint64_t headerSize = 0;
        std::uint64_t numberOfBlocks = 0;
        std::uint64_t blockSize = 0;
        std::uint64_t lastBlockSize = 0;
        std::vector<std::uint64_t> compressedBlockSizes;
        std::uint64_t dataSize() const;
    };

    virtual ~DataArray() = default;
    static DataArray* create(VtkXmlElement* xmlElement, std::uint64_t expectedItemCount);

    bool read();
    std::uint64_t itemCount() const { return m_itemCount; }
    int itemKind() const { return m_itemKind; }
    std::uint64_t itemSize() const { return m_itemSize; }
    void clear() { vtkxml::ByteBuffer().swap(m_data); }
    const vtkxml::ByteBuffer& data() const { return m_data; }

    // All items at once, as itemToDouble and itemToUInt give them one by one: one typed pass
    // over the data. out holds itemCount() values. toUInts fails for floating-point items.
    void toDoubles(double* out) const;
    bool toUInts(std::uint32_t* out) const;
    // As read() then toDoubles(out) or toUInts(out), the data released afterwards. Raw
    // uncompressed appended data is read and converted in slices of at most 1 MiB, so that no
    // copy of the whole array is held. converted is false when the items could not be
    // converted (a failed read leaves it true).
    bool readDoubles(double* out);
    bool readUInts(std::uint32_t* out, bool& converted);
    double itemToDouble(std::uint64_t index) const;
    std::int32_t itemToInt(std::uint64_t index, bool* ok) const;
    std::uint32_t itemToUInt(std::uint64_t index, bool* ok) const;

    bool openFile(vtkxml::VtkStream& stream);
    bool readInlineAscii(vtkxml::VtkStream& stream);
    bool readEncodedCompressed(vtkxml::VtkStream& stream);
    bool readEncodedUncompressed(vtkxml::VtkStream& stream);
    bool readAppended(vtkxml::VtkStream& stream);
    bool readRawCompressed(vtkxml::VtkStream& stream);
    bool readRawUncompressed(vtkxml::VtkStream& stream);

    static std::uint64_t readEncodedHeaderItem(vtkxml::VtkStream& stream, bool swap, std::uint64_t itemSize);
    static bool readEncodedCompressionHeader(vtkxml::VtkStream& stream, CompressionHeader& header, bool swap,
                                             std::uint64_t itemSize);
    static bool readEncodedZlibBlocks(vtkxml::VtkStream& stream, const CompressionHeader& header,
                                      vtkxml::ByteBuffer& uncompressedBytes, std::uint64_t expectedBytes);
    static bool bytesToCompressionHeader(const std::string& bytes, CompressionHeader& header,
                                         std::uint64_t itemSize, std::int64_t fileSize);
    static bool uncompressZlibBytes(const CompressionHeader& header, const unsigned char* compressedBytes,
                                    std::uint64_t compressedCount, vtkxml::ByteBuffer& uncompressedBytes,
                                    std::uint64_t expectedBytes);
    static void swapBytes(unsigned char* data, std::uint64_t byteCount, std::uint64_t itemSize);
    static std::uint64_t readUncompressedEncodedBlockSize(vtkxml::VtkStream& stream, bool swap,
                                                          std::uint64_t itemSize);
    static std::uint64_t readCompressedEncodedBlockSize(vtkxml::VtkStream& stream, bool swap,
                                                        std::uint64_t itemSize);

private:
    DataArray(VtkXmlElement* element, std::uint64_t count);
    // Reads raw uncompressed appended data slice by slice, handing each slice's items (host
    // order) to convert(bytes, first item, item count). handled is false, and nothing read,
    // for data of any other encoding.
    template <class Convert>
    bool readRawSlices(Convert convert, bool& handled);
    // The byte count that opens raw uncompressed data; false when it cannot be read or
    // promises more bytes than the file holds (with the size error line when it is not the
    // expected count).
    bool readRawByteCount(vtkxml::VtkStream& stream, std::uint64_t& n);
    bool expectedBytes(std::uint64_t& bytes) const;
    bool checkExpectedBytes(std::uint64_t bytes) const;

    vtkxml::ByteBuffer m_data;
    int m_itemKind = 0;
    std::uint64_t m_itemSize = 0;
    std::uint64_t m_itemCount = 0;
    VtkXmlElement* m_xmlElement;
    std::string m_name;
    gzn::Logger* m_logger;
};

enum ResultMapping { ResultMappingUnknown = -1, ResultMappingPoints = 0, ResultMappingCells = 1 };

struct ResultInfo {
    int id = -1;
    int componentCount = -1;
    WqString name;
    WqStringArray componentNames;
    ResultMapping mapping = ResultMappingUnknown;
};

class Piece {
public:
    explicit Piece(VtkXmlElement* element);
    bool parseElement();

    std::int64_t numberOfPoints() const { return m_numberOfPoints; }
    std::int64_t numberOfCells() const { return m_numberOfCells; }
    std::int64_t polyhedronCount() const { return m_polyhedronCount; }
    bool hasPolyhedronArrays() const { return m_faceConnectivityXmlElement && m_faceOffsetsXmlElement; }

    // The piece's 3 x numberOfPoints() coordinates.
    bool readPoints(double* out);
    // Appends the piece's cell types and node counts; connectivityCount: the piece's share of
    // the connectivity (read by readConnectivity into a buffer of that size).
    bool appendCells(std::vector<std::uint32_t>& cellTypes, std::vector<std::uint32_t>& nodeCounts,
                     std::uint64_t& connectivityCount);
    bool readConnectivity(int* out, std::uint64_t count, std::uint64_t nodeOffset);
    bool appendPolyhedronData(std::vector<std::uint8_t>& facesPerPolyhedron, std::vector<std::uint8_t>& nodesPerFace,
                              std::vector<int>& faceNodes, std::uint64_t nodeOffset);

    WqString resultNameFromXmlDataArrayElement(VtkXmlElement* element) const;
    std::vector<WqString> resultNames() const;
    VtkXmlElement* dataArrayElementForResult(const WqString& name) const;
    ResultMapping resultMapping(const WqString& name) const;
    int resultComponentCount(const WqString& name) const;
    WqStringArray resultComponentNames(const WqString& name) const;

    // A result's values of this piece, written at out behind those of the pieces before it
    // (its item count times 1, or times 3 for vectors).
    bool appendScalars(const WqString& name, double* out);
    bool appendVectors(const WqString& name, double* out);
    bool appendVectorComponent(const WqString& name, double* out, int component);
    bool appendVectorMagnitude(const WqString& name, double* out);

private:
    // The piece's data array of a result, created for c x n items and read; n and c out.
    DataArray* readResultArray(const WqString& name, std::uint64_t& n, int& c, bool& found);

    VtkXmlElement* m_element;
    std::int64_t m_numberOfPoints = -1;
    std::int64_t m_numberOfCells = -1;
    std::int64_t m_polyhedronCount = 0;
    VtkXmlElement* m_pointsXmlElement = nullptr;
    VtkXmlElement* m_connectivityXmlElement = nullptr;
    VtkXmlElement* m_offsetsXmlElement = nullptr;
    VtkXmlElement* m_typesXmlElement = nullptr;
    VtkXmlElement* m_faceConnectivityXmlElement = nullptr;
    VtkXmlElement* m_faceOffsetsXmlElement = nullptr;
    std::vector<VtkXmlElement*> m_resultElements;
    // A result's name -> the first of the piece's arrays of that name.
    std::unordered_map<std::wstring, VtkXmlElement*> m_resultElementByName;
    std::map<VtkXmlElement*, ResultMapping> m_resultMappings;
    std::map<VtkXmlElement*, int> m_resultComponentCounts;
    std::map<VtkXmlElement*, WqStringArray> m_resultComponentNames;
    gzn::Logger* m_logger;
};

class UnstructuredGrid {
public:
    UnstructuredGrid();
    ~UnstructuredGrid();
    UnstructuredGrid(const UnstructuredGrid&) = delete;
    UnstructuredGrid& operator=(const UnstructuredGrid&) = delete;

    bool open(const WqString& fileName);
    bool parseElement();
    std::size_t pieceCount() const { return m_pieces.size(); }
    Piece* piece(std::size_t index) const;
    std::uint64_t pointCount() const;
    std::uint64_t cellCount() const;
    std::size_t resultInfoCount() const { return m_resultInfos.size(); }
    ResultInfo resultInfo(std::size_t index) const;
    ResultInfo resultInfoById(int id) const;
    int resultInfoIdFromName(const WqString& name) const;
    std::uint64_t resultNumItems(int resultId) const;
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    const WqString& name() const { return m_name; }
    void setName(const WqString& name) { m_name = name; }

    bool fillGeometry(QelRGeometry& geometry);
    QelRNodeGroup* readNodeGroup();
    // The element group of the cells without its connectivity (SetConnectivity hands it).
    QelRElementGroup* createElementGroupFromVtuCells(const std::vector<std::uint32_t>& cellTypes,
                                                     const std::vector<std::uint32_t>& nodeCounts);

    bool readScalarResult(QelRResult& result, int resultId);
    bool readVectorResult(QelRResult& result, int resultId);
    bool readVectorResultMagnitude(QelRResult& result, int resultId);
    bool readVectorResultComponent(QelRResult& result, int resultId, int component);
    bool readDisplacementResult(QelRDisplacement& displacement, int resultId);

    // The element type of a VTK cell type (21 when unsupported).
    static int elementTypeFromVtkCellType(std::int64_t vtkType);

private:
    bool resultIsMissing(const ResultInfo& info) const;
    // Gathering over the pieces: one buffer of the result's item count times width values,
    // every piece's values behind those of the pieces before it (no buffer for no items);
    // false at the first piece that fails.
    bool collectScalars(const ResultInfo& info, vtkxml::MallocBuffer<double>& values, std::uint64_t& items);
    bool collectVectors(const ResultInfo& info, vtkxml::MallocBuffer<double>& values, std::uint64_t& items);
    bool collectVectorComponent(const ResultInfo& info, int component, vtkxml::MallocBuffer<double>& values,
                                std::uint64_t& items);
    bool collectVectorMagnitude(const ResultInfo& info, vtkxml::MallocBuffer<double>& values, std::uint64_t& items);
    template <class Append>
    bool collect(const ResultInfo& info, int width, Append append, vtkxml::MallocBuffer<double>& values,
                 std::uint64_t& items);
    // Gathers a result with collect(info, values, items) and hands it to the result as one
    // group of width components. kind names the result in error lines.
    template <class Collect>
    bool readResult(QelRResult& result, int resultId, int width, const char* kind, Collect collect);

    VtkXmlFile* m_xmlFile = nullptr;
    std::vector<Piece*> m_pieces;
    int m_id = -1;
    WqString m_name;
    std::vector<ResultInfo> m_resultInfos;  // the result of id i at index i - 1
    std::unordered_map<std::wstring, int> m_resultIdByName;  // the first result of each name
    gzn::Logger* m_logger;
};
