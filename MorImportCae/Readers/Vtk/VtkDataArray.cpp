// Decoding of VTK data arrays: ASCII text, base64 text and raw bytes, uncompressed or
// zlib-compressed in blocks, in either byte order, with 32- or 64-bit headers. Every size read
// from a file is checked against the file's size (and a compressed size against the most that
// zlib can inflate it to) before memory is sized from it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include "LibCore/gznBase64.h"
#include "MorImportCae/Readers/Vtk/VtuReader_p.h"

using vtkxml::VtkStream;

namespace {

// zlib inflates at most about 1032 bytes from one compressed byte.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Upper bound on any byte count built from file data. expectedBytes refuses item counts whose byte
// total would pass it, and uncompressZlibBytes refuses block sizes that would, so later products
// of counts and sizes stay far below 2^64.
constexpr std::uint64_t kMaxBytes = 1ULL << 60;

// The number of base64 characters read for n bytes: three bytes give four characters, and a
// remainder adds its share rounded down, then m % 4 more. For example n = 3 gives 4, n = 4 gives m
// = 5 and returns 6, and n = 12 gives 16.
std::uint64_t b64len(std::uint64_t n)
{
    std::uint64_t m = n / 3 * 4 + (n % 3) * 4 / 3;
    return m + (m % 4);
}

// Reads one header item of 4 or 8 bytes at p in host order. Any size other than 4 reads 8, so
// callers check the size before they call it.
std::uint64_t headerItem(const unsigned char* p, std::uint64_t size)
{
    if (size == 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// ASCII-only lowercasing, so the format and type attributes match whatever their case.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The separators between numbers in inline ASCII data.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// The total of the compressed block sizes, which is the number of compressed bytes that follow the
// header.
std::uint64_t DataArray::CompressionHeader::dataSize() const
{
    std::uint64_t sum = 0;
    for (std::uint64_t s : compressedBlockSizes)
        sum += s;  // each size was checked against the file size, so the sum cannot wrap
    return sum;
}

// The type attribute gives the kind and bit count. A "uint" prefix gives kind 1, "int" gives kind
// 2 and "float" gives kind 3, and the digits after the prefix are the bits. So "UInt32" gives kind
// 1 and size 4, and "Float64" gives kind 3 and size 8. Any other type keeps kind 0.
DataArray::DataArray(VtkXmlElement* element, std::uint64_t count)
    : m_itemCount(count), m_xmlElement(element), m_logger(vtkxml::vtkLogger())
{
    m_name = element->stringAttribute("Name", "N/A");
    std::string type = lower(element->stringAttribute("type", ""));
    int bits = 0;
    if (type.compare(0, 4, "uint") == 0) {
        m_itemKind = 1;
        bits = vtkxml::wide(type.substr(4)).ToInt(0);
    } else if (type.compare(0, 3, "int") == 0) {
        m_itemKind = 2;
        bits = vtkxml::wide(type.substr(3)).ToInt(0);
    } else if (type.compare(0, 5, "float") == 0) {
        m_itemKind = 3;
        double b = vtkxml::wide(type.substr(5)).ToDouble(0.0);
        // Float bits are read as a number and kept only inside (0, 4096), so a huge or negative
        // value gives no size.
        bits = (b > 0 && b < 4096) ? static_cast<int>(b) : 0;
    }
    // A bit count that is not a positive multiple of 8 leaves the item size 0, and create refuses
    // it. For example "int12" gives 0.
    m_itemSize = (bits > 0 && bits % 8 == 0) ? static_cast<std::uint64_t>(bits / 8) : 0;
}

// Builds an array only when its format, kind and item size are all usable. It logs and returns
// null otherwise, and the caller owns the array it gets back. The expected item count is later
// compared with the bytes decoded.
DataArray* DataArray::create(VtkXmlElement* xmlElement, std::uint64_t expectedItemCount)
{
    gzn::Logger* log = vtkxml::vtkLogger();
    if (!xmlElement)
        return nullptr;
    std::string name = xmlElement->stringAttribute("Name", "N/A");
    std::string format = lower(xmlElement->stringAttribute("format", "ascii"));
    // Only these three formats, in any case, get an array.
    if (format != "ascii" && format != "binary" && format != "appended") {
        log->error(gzn::String("Error reading Vtu file: failed to create data array %1. Unsupported format %2.")
                       .arg(name.c_str())
                       .arg(format.c_str()),
                   GZN_CODE_LOCATION);
        return nullptr;
    }
    // Appended data needs the file to know where its appended section starts. A negative position
    // means none was found.
    if (format == "appended" && xmlElement->file()->appendedDataPosition() < 0) {
        log->error(gzn::String("Error reading Vtu file: failed to create data array %1. Appended data is missing.")
                       .arg(name.c_str()),
                   GZN_CODE_LOCATION);
        return nullptr;
    }
    // Built before the checks because the kind and size come out of the constructor's parsing of
    // the type attribute.
    DataArray* array = new DataArray(xmlElement, expectedItemCount);
    if (array->m_itemKind == 0) {
        log->error(gzn::String("Error reading Vtu file: failed to create data array %1. Unsupported item type %2.")
                       .arg(name.c_str())
                       .arg(0),
                   GZN_CODE_LOCATION);
        delete array;
        return nullptr;
    }
    if (array->m_itemSize == 0) {
        log->error(gzn::String("Error reading Vtu file: failed to create data array %1. Undetermined item size.")
                       .arg(name.c_str()),
                   GZN_CODE_LOCATION);
        delete array;
        return nullptr;
    }
    return array;
}

// The array's size in bytes, item count times item size. It is false when that product would pass
// kMaxBytes. For example, size 8 and 2^58 items would give 2^61 bytes.
bool DataArray::expectedBytes(std::uint64_t& bytes) const
{
    if (m_itemSize != 0 && m_itemCount > kMaxBytes / m_itemSize)
        return false;
    bytes = m_itemCount * m_itemSize;
    return true;
}

// Logs and returns false unless bytes equals the expected size. An overflowing expected size
// always fails here, even for bytes = 0, and readEncodedCompressed and readRawCompressed rely on
// that to log their refusal.
bool DataArray::checkExpectedBytes(std::uint64_t bytes) const
{
    std::uint64_t expected = 0;
    if (!expectedBytes(expected) || bytes != expected) {
        m_logger->error(gzn::String("Error reading Vtu file: inconsistent size for data array %1. Size is %2 and expected size is %3")
                            .arg(m_name.c_str())
                            .arg(static_cast<unsigned long long>(bytes))
                            .arg(static_cast<unsigned long long>(m_itemCount * m_itemSize)),
                        GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

// Decodes the whole array into m_data. It dispatches on the format attribute and the file's
// compressor, then swaps bytes and checks the size. Any failure, including running out of memory,
// leaves m_data empty.
bool DataArray::read()
{
    if (!m_xmlElement) {
        m_logger->error("Cannot read DataArray, XML element is not defined", GZN_CODE_LOCATION);
        return false;
    }
    // Drops data from an earlier read, so a failure never leaves stale bytes behind.
    clear();
    try {
        VtkStream stream;
        if (!openFile(stream))
            return false;
        std::string format = m_xmlElement->stringAttribute("format", "ascii");
        bool ok = false;
        if (format == "ascii")
            ok = readInlineAscii(stream);
        else if (format == "binary")
            ok = m_xmlElement->file()->compressor() == 0 ? readEncodedCompressed(stream)
                                                          : readEncodedUncompressed(stream);
        else if (format == "appended")
            ok = readAppended(stream);
        else {
            stream.close();
            m_logger->error(gzn::String("Unhandled data array format %1.").arg(format.c_str()), GZN_CODE_LOCATION);
            return false;
        }
        stream.close();
        if (!ok) {
            clear();
            return false;
        }
        // Swapping is done after decoding on the raw bytes, item by item. ASCII numbers are parsed
        // straight into host order, so they are never swapped.
        if (format != "ascii" && m_xmlElement->file()->swapBytes())
            swapBytes(m_data.data(), m_data.size(), m_itemSize);
        // The single place where the decoded size is held against item count times item size. A
        // short ASCII array or a wrong header count is caught here.
        if (!checkExpectedBytes(m_data.size())) {
            clear();
            return false;
        }
        // An array that decodes to no bytes counts as a failed read, even when zero items were
        // expected.
        return !m_data.empty();
    } catch (const std::bad_alloc&) {
        clear();
        m_logger->error(gzn::String("Error reading Vtu file: out of memory reading data array %1.").arg(m_name.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
}

// Opens the element's file again and positions the stream at the start of the element's data. The
// stream is closed on failure.
bool DataArray::openFile(VtkStream& stream)
{
    stream.close();
    const WqString& fileName = m_xmlElement->file()->fileName();
    if (!stream.open(vtkxml::utf8Name(fileName)) || !m_xmlElement->seekToData(stream)) {
        stream.close();
        m_logger->error(gzn::String("Error reading Vtu file: could not open file %1 to read data array %2.")
                            .arg(gzn::String(fileName.GetPtr()))
                            .arg(m_name.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

// Decodes the first header item, a count, from base64 text. It returns 0 on any failure, so a
// failure looks like a count of zero to the caller. The stream is left after the characters it
// read.
std::uint64_t DataArray::readEncodedHeaderItem(VtkStream& stream, bool swap, std::uint64_t itemSize)
{
    // Six base64 characters carry 36 bits, enough for a 4-byte item. Eleven carry 66 bits, enough
    // for an 8-byte item.
    std::size_t chars = itemSize == 4 ? 6 : itemSize == 8 ? 11 : 0;
    if (chars == 0) {
        vtkxml::vtkLogger()->error(
            gzn::String("Error reading Vtu file: cannot read encoded header item. Unexpected header item size %1.")
                .arg(static_cast<unsigned long long>(itemSize)),
            GZN_CODE_LOCATION);
        return 0;
    }
    std::string text;
    if (!stream.readString(text, chars))
        return 0;
    std::string bytes = gzn::base64Decode(text);
    // Too few decoded bytes, for example from a short read, gives 0 and not a partial value.
    if (bytes.size() < itemSize)
        return 0;
    unsigned char* p = reinterpret_cast<unsigned char*>(&bytes[0]);
    if (swap)
        swapBytes(p, itemSize, itemSize);
    return headerItem(p, itemSize);
}

// Parses a decoded header laid out as block count, block size, last block size, then one
// compressed size per block. Every value is bounded by the file size or by 2^32 - 1 before the
// header is accepted.
bool DataArray::bytesToCompressionHeader(const std::string& bytes, CompressionHeader& header, std::uint64_t itemSize,
                                         std::int64_t fileSize)
{
    gzn::Logger* log = vtkxml::vtkLogger();
    if (itemSize != 4 && itemSize != 8) {
        log->error(gzn::String("Error reading Vtu file: cannot convert bytes to compression header. Unexpected header item size %1.")
                       .arg(static_cast<unsigned long long>(itemSize)),
                   GZN_CODE_LOCATION);
        return false;
    }
    // The three fixed items must be there before any of them is read.
    if (bytes.size() < 3 * itemSize)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint64_t blocks = headerItem(p, itemSize);
    // Each compressed size takes itemSize bytes of the file, so a count above fileSize / itemSize
    // cannot be real. Refusing it first keeps (blocks + 3) * itemSize from overflowing and keeps
    // the assign below from sizing a huge vector.
    if (blocks > static_cast<std::uint64_t>(fileSize) / itemSize || bytes.size() < (blocks + 3) * itemSize)
        return false;
    header.numberOfBlocks = blocks;
    header.blockSize = headerItem(p + itemSize, itemSize);
    header.lastBlockSize = headerItem(p + 2 * itemSize, itemSize);
    header.headerSize = (blocks + 3) * itemSize;
    header.compressedBlockSizes.assign(blocks, 0);
    // Sizes at or above 2^32 - 1 are refused because zlib takes its lengths as uLong, which may be
    // 32 bits wide.
    bool outOfBounds = header.blockSize >= 4294967295ULL || header.lastBlockSize >= 4294967295ULL;
    for (std::uint64_t i = 0; i < blocks; ++i) {
        std::uint64_t s = headerItem(p + (3 + i) * itemSize, itemSize);
        // A compressed block can never be longer than the file that holds it.
        if (s >= 4294967295ULL || s > static_cast<std::uint64_t>(fileSize))
            outOfBounds = true;
        header.compressedBlockSizes[i] = s;
    }
    if (outOfBounds) {
        log->error("Error reading Vtu file: items in compressed block header are out bounds on this platform.",
                   GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

// Reads the first item to learn the block count, then rewinds and reads the base64 text of the
// whole header. It skips '=' padding and decodes. The stream ends at the first character of the
// block data.
bool DataArray::readEncodedCompressionHeader(VtkStream& stream, CompressionHeader& header, bool swap,
                                             std::uint64_t itemSize)
{
    std::int64_t pos = stream.tell();
    // The position is saved first because the header text must be decoded as one piece from its
    // start.
    std::uint64_t blocks = readEncodedHeaderItem(stream, swap, itemSize);
    if (itemSize != 4 && itemSize != 8)
        return false;
    // Bounding the count by the stream size before the multiply keeps h from overflowing.
    if (blocks > static_cast<std::uint64_t>(stream.size()) / itemSize)
        return false;
    std::uint64_t h = (blocks + 3) * itemSize;
    if (!stream.seek(pos))
        return false;
    std::string text;
    if (!stream.readString(text, b64len(h)))
        return false;
    // Consumes any '=' padding that closes the header's text. It steps back one character at the
    // first other character, so the data text starts exactly there.
    char c = 0;
    for (;;) {
        if (!stream.get(c))
            return false;
        if (c != '=') {
            stream.seek(stream.tell() - 1);
            break;
        }
    }
    std::string bytes = gzn::base64Decode(text);
    if (bytes.size() < h)
        return false;
    // Only the h header bytes are swapped, one item at a time, so each size is read in host order.
    if (swap)
        swapBytes(reinterpret_cast<unsigned char*>(&bytes[0]), h, itemSize);
    return bytesToCompressionHeader(bytes, header, itemSize, stream.size());
}

// Inflates every block into its own slot of one buffer sized to the whole array. It refuses a
// header that disagrees with the array's expected size, needs more bytes than were read, or
// inflates to a size other than the one promised.
bool DataArray::uncompressZlibBytes(const CompressionHeader& header, const unsigned char* compressedBytes,
                                    std::uint64_t compressedCount, vtkxml::ByteBuffer& uncompressedBytes,
                                    std::uint64_t expectedBytes)
{
    gzn::Logger* log = vtkxml::vtkLogger();
    const std::uint64_t blocks = header.numberOfBlocks;
    // A header not built by bytesToCompressionHeader could list a different number of sizes than
    // blocks. This refuses that.
    if (header.compressedBlockSizes.size() != blocks)
        return false;
    // No blocks is a valid empty array only when the array itself expects no bytes.
    if (blocks == 0) {
        uncompressedBytes.clear();
        return expectedBytes == 0;
    }
    // A last block longer than a full one is refused. The second test keeps blockSize * blocks
    // below kMaxBytes.
    if (header.lastBlockSize > header.blockSize || header.blockSize > kMaxBytes / blocks)
        return false;
    // A last block size of 0 means the last block is full. For example, 3 blocks of 32768 with a
    // last block of 1000 give 66536, and with a last block of 0 they give 98304.
    std::uint64_t total = header.lastBlockSize != 0 ? header.blockSize * (blocks - 1) + header.lastBlockSize
                                                    : header.blockSize * blocks;
    // The blocks are read one after another from compressedBytes, so their sizes together must fit
    // in what was read.
    if (header.dataSize() > compressedCount)
        return false;
    // The array's own size decides how much memory it may take; a header that promises more
    // (or more than its compressed bytes can inflate to) is refused before anything is sized.
    if (total != expectedBytes || total > compressedCount * kMaxInflateRatio + blocks * 64) {
        log->error(gzn::String("Error reading Vtu file: decompression produced incorrect size %1, expected %2.")
                       .arg(static_cast<unsigned long long>(total))
                       .arg(static_cast<unsigned long long>(expectedBytes)),
                   GZN_CODE_LOCATION);
        return false;
    }
    // Safe to size now: total equals the array's own checked size.
    uncompressedBytes.resize(total);
    std::uint64_t in = 0;
    std::uint64_t out = 0;
    for (std::uint64_t i = 0; i < blocks; ++i) {
        // Only the last block may be short, and only when lastBlockSize is not zero.
        std::uint64_t expected = (i + 1 == blocks && header.lastBlockSize != 0) ? header.lastBlockSize : header.blockSize;
        uLongf produced = static_cast<uLongf>(expected);
        // Each block inflates straight into place at offset out. The produced count must come back
        // equal to expected, so the slots tile the buffer exactly.
        int rc = uncompress(uncompressedBytes.data() + out, &produced, compressedBytes + in,
                            static_cast<uLong>(header.compressedBlockSizes[i]));
        if (rc != Z_OK || produced != expected) {
            log->error(gzn::String("Error reading Vtu file: decompression produced incorrect size %1, expected %2.")
                           .arg(static_cast<unsigned long long>(rc == Z_OK ? produced : 0))
                           .arg(static_cast<unsigned long long>(expected)),
                       GZN_CODE_LOCATION);
            return false;
        }
        in += header.compressedBlockSizes[i];
        out += produced;
    }
    return true;
}

// Reads and decodes the base64 text of all compressed blocks, which follows the header, then
// inflates it.
bool DataArray::readEncodedZlibBlocks(VtkStream& stream, const CompressionHeader& header,
                                      vtkxml::ByteBuffer& uncompressedBytes, std::uint64_t expectedBytes)
{
    std::uint64_t dataSize = header.dataSize();
    std::string text;
    if (!stream.readString(text, b64len(dataSize)))
        return false;
    std::string bytes = gzn::base64Decode(text);
    // An empty decode of a non-empty payload is a failure. A short decode is left for
    // uncompressZlibBytes to refuse against dataSize.
    if (bytes.empty() && dataSize > 0)
        return false;
    return uncompressZlibBytes(header, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               uncompressedBytes, expectedBytes);
}

// The compressor must be 0 here, the same value read() dispatches on. The header is read first,
// then the blocks, each from base64 text.
bool DataArray::readEncodedCompressed(VtkStream& stream)
{
    const VtkXmlFile* file = m_xmlElement->file();
    if (file->compressor() != 0) {
        m_logger->error(gzn::String("Error reading Vtu file: encoded compressed cannot be read - unexpected compressor %1")
                            .arg(file->compressor()),
                        GZN_CODE_LOCATION);
        return false;
    }
    CompressionHeader header;
    if (!readEncodedCompressionHeader(stream, header, file->swapBytes(), file->headerItemSize()))
        return false;
    std::uint64_t expected = 0;
    // An array too large to hold goes through checkExpectedBytes only to log the mismatch, and
    // that call returns false.
    if (!expectedBytes(expected))
        return checkExpectedBytes(0);
    return readEncodedZlibBlocks(stream, header, m_data, expected) && !m_data.empty();
}

// Base64 data with one leading item giving the byte count. The count is only used to size the text
// read. The header bytes are dropped afterwards, and read() checks the size of what is left.
bool DataArray::readEncodedUncompressed(VtkStream& stream)
{
    const VtkXmlFile* file = m_xmlElement->file();
    const std::uint64_t isz = file->headerItemSize();
    std::int64_t pos = stream.tell();
    // Peeks at the count and rewinds, because the count and the data are encoded as one base64
    // text.
    std::uint64_t n = readEncodedHeaderItem(stream, file->swapBytes(), isz);
    if (!stream.seek(pos) || n > static_cast<std::uint64_t>(stream.size()))
        return false;
    std::string text;
    if (!stream.readString(text, b64len(n + isz)))
        return false;
    std::string bytes = gzn::base64Decode(text);
    if (bytes.size() < isz)
        return false;
    // Keeps everything after the header item as the array's bytes.
    m_data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(isz), bytes.end());
    return true;
}

// Encoding 1 goes to the raw readers and any other encoding to the base64 ones. In both cases the
// compressor picks the uncompressed or compressed reader.
bool DataArray::readAppended(VtkStream& stream)
{
    const VtkXmlFile* file = m_xmlElement->file();
    if (file->appendedDataPosition() < 0) {
        m_logger->error("Error reading Vtu file: appended data cannot be read - position in file is undefined.",
                        GZN_CODE_LOCATION);
        return false;
    }
    if (file->appendedDataEncoding() == 1)
        return file->compressor() == 1 ? readRawUncompressed(stream) : readRawCompressed(stream);
    return file->compressor() == 0 ? readEncodedCompressed(stream) : readEncodedUncompressed(stream);
}

// Raw bytes with a binary header. It reads the block count, checks it against what remains of the
// file, reads the full header again from its start, parses it, then reads dataSize compressed
// bytes.
bool DataArray::readRawCompressed(VtkStream& stream)
{
    const VtkXmlFile* file = m_xmlElement->file();
    const std::uint64_t isz = file->headerItemSize();
    if (isz != 4 && isz != 8)
        return false;
    unsigned char first[8];
    std::int64_t pos = stream.tell();
    if (stream.read(first, isz) != isz)
        return false;
    if (file->swapBytes())
        swapBytes(first, isz, isz);
    std::uint64_t blocks = headerItem(first, isz);
    // Bounds are taken from the header's own position, since the header and data cannot extend
    // past the end of the file.
    std::uint64_t remaining = static_cast<std::uint64_t>(stream.size() - pos);
    if (blocks > remaining / isz || (blocks + 3) * isz > remaining)
        return false;
    std::string bytes;
    // Rewinds so the block count is read again as part of the whole header.
    if (!stream.seek(pos) || !stream.readString(bytes, (blocks + 3) * isz))
        return false;
    if (file->swapBytes())
        swapBytes(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), isz);
    CompressionHeader header;
    if (!bytesToCompressionHeader(bytes, header, isz, stream.size()))
        return false;
    std::string compressed;
    // dataSize is bounded because every block size was checked against the file size.
    if (!stream.readString(compressed, header.dataSize()))
        return false;
    std::uint64_t expected = 0;
    if (!expectedBytes(expected))
        return checkExpectedBytes(0);
    return uncompressZlibBytes(header, reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size(),
                               m_data, expected);
}

// Reads the raw byte count that comes before raw uncompressed data. It is false when the count is
// more than the rest of the file holds.
bool DataArray::readRawByteCount(VtkStream& stream, std::uint64_t& n)
{
    const VtkXmlFile* file = m_xmlElement->file();
    const std::uint64_t isz = file->headerItemSize();
    if (isz != 4 && isz != 8)
        return false;
    unsigned char first[8];
    if (stream.read(first, isz) != isz)
        return false;
    if (file->swapBytes())
        swapBytes(first, isz, isz);
    n = headerItem(first, isz);
    std::int64_t here = stream.tell();
    // A promised count above the rest of the file is logged through checkExpectedBytes and returns
    // false in every case.
    if (here < 0 || n > static_cast<std::uint64_t>(stream.size() - here)) {
        // The header promises more bytes than the file holds.
        return checkExpectedBytes(n) && false;
    }
    return true;
}

// The resize is bounded by the file size through readRawByteCount.
bool DataArray::readRawUncompressed(VtkStream& stream)
{
    std::uint64_t n = 0;
    if (!readRawByteCount(stream, n))
        return false;
    m_data.resize(n);
    return n == 0 || stream.read(m_data.data(), n) == n;
}

// Parses whitespace-separated numbers from the element's content into items of the array's kind
// and size. It stops quietly at the first token it cannot parse and leaves the count check to
// read(). A value out of range for the item size fails at once.
bool DataArray::readInlineAscii(VtkStream& stream)
{
    const std::uint64_t size = m_itemSize;
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        m_logger->error(gzn::String("Error reading Vtu file: cannot read data array with item size %1")
                            .arg(static_cast<unsigned long long>(size)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // Floats only come in 4 or 8 bytes. A 1- or 2-byte float type is refused.
    if (m_itemKind == 3 && size != 4 && size != 8)
        return false;
    // Only the element's own content is read, so a short array is reported as short instead of
    // taking numbers from whatever follows it.
    const std::int64_t start = m_xmlElement->contentStart();
    const std::int64_t end = m_xmlElement->contentEnd();
    if (end < start)
        return false;
    const std::uint64_t contentLength = static_cast<std::uint64_t>(end - start);
    // Every number takes at least one character and one separator.
    std::uint64_t capacity = std::min<std::uint64_t>(m_itemCount, contentLength / 2 + 1);
    m_data.reserve(capacity * size);
    std::uint64_t collected = 0;
    std::vector<char> chunk;
    std::int64_t pos = start;
    bool stop = false;
    // Reads the content in chunks of at most 32768 characters and stops once the declared count is
    // reached.
    while (!stop && collected < m_itemCount && pos < end) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(32768, end - pos));
        chunk.resize(want);
        if (!stream.seek(pos) || stream.read(chunk.data(), want) != want)
            break;
        std::size_t used = want;
        // A chunk that ends before the content does is cut after its last blank, so a number is
        // never split between chunks. The next chunk starts at that cut. A chunk with no blank at
        // all is used whole.
        if (pos + static_cast<std::int64_t>(want) < end) {
            std::size_t ws = want;
            while (ws > 0 && !isBlank(chunk[ws - 1]))
                --ws;
            if (ws > 0)
                used = ws;
        }
        const char* p = chunk.data();
        const char* e = chunk.data() + used;
        // Parses one token at a time, running from p up to the next blank.
        while (collected < m_itemCount) {
            while (p < e && isBlank(*p))
                ++p;
            if (p >= e)
                break;
            const char* t = p;
            while (t < e && !isBlank(*t))
                ++t;
            unsigned char item[8];
            if (m_itemKind == 3) {
                double v = 0;
                auto r = std::from_chars(p, t, v);
                if (r.ec != std::errc() || r.ptr != t) {
                    stop = true;
                    break;
                }
                if (size == 4) {
                    float f = static_cast<float>(v);
                    std::memcpy(item, &f, 4);
                } else
                    std::memcpy(item, &v, 8);
            } else {
                std::int64_t v = 0;
                // A leading '+' is skipped because from_chars rejects it.
                const char* b = (*p == '+') ? p + 1 : p;
                auto r = std::from_chars(b, t, v);
                bool parsed = r.ec == std::errc() && r.ptr == t;
                // A 64-bit unsigned value above the signed range fails the int64 parse and is
                // parsed again as uint64.
                if (!parsed && m_itemKind == 1 && size == 8) {
                    std::uint64_t u = 0;
                    auto r2 = std::from_chars(b, t, u);
                    if (r2.ec == std::errc() && r2.ptr == t) {
                        std::memcpy(item, &u, 8);
                        m_data.insert(m_data.end(), item, item + 8);
                        ++collected;
                        p = t;
                        continue;
                    }
                }
                if (!parsed) {
                    stop = true;
                    break;
                }
                // Values must fit their item size. For example, an unsigned 1-byte item allows 0
                // to 255 and a signed one allows -128 to 127, so a stray negative value in
                // unsigned data fails.
                if (size < 8) {
                    std::int64_t lo = 0;
                    std::int64_t hi = 0;
                    if (m_itemKind == 1) {
                        hi = size == 1 ? 255 : size == 2 ? 65535 : 4294967295LL;
                    } else {
                        hi = size == 1 ? 127 : size == 2 ? 32767 : 2147483647LL;
                        lo = -hi - 1;
                    }
                    if (v < lo || v > hi) {
                        m_logger->error(gzn::String("Error reading Vtu file: data array conversion failed. Invalid value %1 for %2-byte int.")
                                            .arg(static_cast<long long>(v))
                                            .arg(static_cast<unsigned long long>(size)),
                                        GZN_CODE_LOCATION);
                        return false;
                    }
                }
                if (size == 1) {
                    std::uint8_t b8 = static_cast<std::uint8_t>(v);
                    item[0] = b8;
                } else if (size == 2) {
                    std::uint16_t b16 = static_cast<std::uint16_t>(v);
                    std::memcpy(item, &b16, 2);
                } else if (size == 4) {
                    std::uint32_t b32 = static_cast<std::uint32_t>(v);
                    std::memcpy(item, &b32, 4);
                } else
                    std::memcpy(item, &v, 8);
            }
            m_data.insert(m_data.end(), item, item + size);
            ++collected;
            p = t;
        }
        pos += static_cast<std::int64_t>(used);
    }
    // Returns true even when items ran short or a read failed. The shortfall is caught by read()'s
    // size check.
    return true;
}

namespace {

// out[i] = item i of n items of type S at p (host order), converted to D.
template <class S, class D>
void castAll(const unsigned char* p, D* out, std::uint64_t n)
{
    // memcpy reads each item without needing p to be aligned for S.
    for (std::uint64_t i = 0; i < n; ++i) {
        S v;
        std::memcpy(&v, p + i * sizeof(S), sizeof(S));
        out[i] = static_cast<D>(v);
    }
}

// Whether items of a kind (1 unsigned, 2 signed, 3 floating point) and size convert in bulk.
bool bulkDoubles(int kind, std::uint64_t size)
{
    return kind == 3 ? size == 4 || size == 8
                     : (kind == 1 || kind == 2) && (size == 1 || size == 2 || size == 4 || size == 8);
}

// Integer kinds only, so floats never go through the uint path.
bool bulkUInts(int kind, std::uint64_t size)
{
    return kind != 3 && bulkDoubles(kind, size);
}

// n items of a kind and size that bulkDoubles accepts, at p in host order, as doubles.
void castDoubles(int kind, std::uint64_t size, const unsigned char* p, double* out, std::uint64_t n)
{
    if (kind == 3 && size == 4)
        castAll<float>(p, out, n);
    else if (kind == 3 && size == 8)
        castAll<double>(p, out, n);
    else if (kind == 1 && size == 1)
        castAll<std::uint8_t>(p, out, n);
    else if (kind == 1 && size == 2)
        castAll<std::uint16_t>(p, out, n);
    else if (kind == 1 && size == 4)
        castAll<std::uint32_t>(p, out, n);
    else if (kind == 1 && size == 8)
        castAll<std::uint64_t>(p, out, n);
    else if (kind == 2 && size == 1)
        castAll<std::int8_t>(p, out, n);
    else if (kind == 2 && size == 2)
        castAll<std::int16_t>(p, out, n);
    else if (kind == 2 && size == 4)
        castAll<std::int32_t>(p, out, n);
    else if (kind == 2 && size == 8)
        castAll<std::int64_t>(p, out, n);
}

// n integer items of a size that bulkUInts accepts, at p in host order, as itemToUInt reads
// them (64-bit items by their low 32 bits).
void castUInts(std::uint64_t size, const unsigned char* p, std::uint32_t* out, std::uint64_t n)
{
    // Sizes 1, 2 and 4 widen or copy. For 8, the first four bytes of each item are copied.
    if (size == 1)
        castAll<std::uint8_t>(p, out, n);
    else if (size == 2)
        castAll<std::uint16_t>(p, out, n);
    else if (size == 4)
        castAll<std::uint32_t>(p, out, n);
    else
        for (std::uint64_t i = 0; i < n; ++i)
            std::memcpy(&out[i], p + 8 * i, 4);
}

// The most bytes of raw data held at once while an array is converted slice by slice.
constexpr std::uint64_t kSliceBytes = 1 << 20;

} // namespace

// Converts every item to double into out, which must hold m_itemCount entries. Supported kinds are
// converted in bulk over the bytes present.
void DataArray::toDoubles(double* out) const
{
    const std::uint64_t size = m_itemSize;
    // n is the count of items the data really holds. For example, 10 items of size 8 with 32 bytes
    // give n = 4, and items 4 to 9 fall to itemToDouble.
    const std::uint64_t n = size ? std::min<std::uint64_t>(m_itemCount, m_data.size() / size) : 0;
    const bool done = bulkDoubles(m_itemKind, size);
    if (done)
        castDoubles(m_itemKind, size, m_data.data(), out, n);
    // Items the data does not hold, or of a size without a conversion, read as itemToDouble
    // reads them (the largest double, with the error line).
    for (std::uint64_t i = done ? n : 0; i < m_itemCount; ++i)
        out[i] = itemToDouble(i);
}

// Converts every item into out, which must hold m_itemCount entries. The bulk path applies only
// when the kind and size allow it and the data holds every item.
bool DataArray::toUInts(std::uint32_t* out) const
{
    const std::uint64_t size = m_itemSize;
    // The bulk test comes first, so a zero item size never reaches the division. On the slow path
    // the first failing item stops the loop and leaves the later entries unwritten.
    if (!bulkUInts(m_itemKind, size) || m_data.size() / size < m_itemCount) {
        bool ok = true;
        for (std::uint64_t i = 0; ok && i < m_itemCount; ++i)
            out[i] = itemToUInt(i, &ok);
        return ok;
    }
    castUInts(size, m_data.data(), out, m_itemCount);
    return true;
}

// Converts appended, raw, uncompressed data straight from the file, one slice at a time, so m_data
// is never filled. handled is true once this path applies, and then its result is final.
template <class Convert>
bool DataArray::readRawSlices(Convert convert, bool& handled)
{
    // handled stays false when the path does not apply, so the caller falls back to read().
    handled = false;
    if (!m_xmlElement)
        return false;
    const VtkXmlFile* file = m_xmlElement->file();
    if (m_xmlElement->stringAttribute("format", "ascii") != "appended" || file->appendedDataPosition() < 0 ||
        file->appendedDataEncoding() != 1 || file->compressor() != 1)
        return false;
    handled = true;
    try {
        VtkStream stream;
        if (!openFile(stream))
            return false;
        std::uint64_t n = 0;
        if (!readRawByteCount(stream, n) || !checkExpectedBytes(n) || n == 0)
            return false;
        // For example, 8-byte items give 131072 items a slice, so 300000 items read as 131072,
        // 131072 and 37856. An item size above kSliceBytes still reads one item a slice.
        const std::uint64_t sliceItems = std::max<std::uint64_t>(1, kSliceBytes / m_itemSize);
        vtkxml::ByteBuffer slice;
        // The size was checked against checkExpectedBytes, so this stays at most one slice.
        slice.resize(static_cast<std::size_t>(std::min(m_itemCount, sliceItems) * m_itemSize));
        for (std::uint64_t done = 0; done < m_itemCount;) {
            const std::uint64_t items = std::min(sliceItems, m_itemCount - done);
            const std::uint64_t bytes = items * m_itemSize;
            if (stream.read(slice.data(), bytes) != bytes)
                return false;
            if (file->swapBytes())
                swapBytes(slice.data(), bytes, m_itemSize);
            // first is the index of the slice's first item in the caller's output.
            convert(slice.data(), done, items);
            done += items;
        }
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error(gzn::String("Error reading Vtu file: out of memory reading data array %1.").arg(m_name.c_str()),
                        GZN_CODE_LOCATION);
        return false;
    }
}

// Fills out with every item as a double. It tries the sliced raw path, then a full read. m_data is
// cleared after a full read to free the memory.
bool DataArray::readDoubles(double* out)
{
    if (bulkDoubles(m_itemKind, m_itemSize)) {
        bool handled = false;
        const bool ok = readRawSlices(
            [&](const unsigned char* p, std::uint64_t first, std::uint64_t n) {
                castDoubles(m_itemKind, m_itemSize, p, out + first, n);
            },
            handled);
        if (handled)
            return ok;
    }
    // A full read happens only when the sliced path did not apply.
    if (!read())
        return false;
    toDoubles(out);
    clear();
    return true;
}

// Like readDoubles, but converts to 32-bit unsigned values. converted is false only when a
// per-item conversion failed in toUInts.
bool DataArray::readUInts(std::uint32_t* out, bool& converted)
{
    // The sliced path cannot fail a conversion, so converted starts out true.
    converted = true;
    if (bulkUInts(m_itemKind, m_itemSize)) {
        bool handled = false;
        const bool ok = readRawSlices(
            [&](const unsigned char* p, std::uint64_t first, std::uint64_t n) {
                castUInts(m_itemSize, p, out + first, n);
            },
            handled);
        if (handled)
            return ok;
    }
    if (!read())
        return false;
    converted = toUInts(out);
    clear();
    return converted;
}

// Item index as a double. Any index beyond the data, a zero size or an unhandled kind or size
// returns the largest double. The last of these also logs.
double DataArray::itemToDouble(std::uint64_t index) const
{
    const std::uint64_t size = m_itemSize;
    // For example, index 5 with 40 bytes of 8-byte items is past the data, which holds items 0 to
    // 4.
    if (size == 0 || index >= m_data.size() / size)
        return 1.7976931348623157e308;
    const unsigned char* p = m_data.data() + index * size;
    if (m_itemKind == 3) {
        if (size == 4) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        if (size == 8) {
            double d;
            std::memcpy(&d, p, 8);
            return d;
        }
    } else if (m_itemKind == 1) {
        switch (size) {
        case 1: return p[0];
        case 2: { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
        case 4: { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
        // 64-bit integers above 2^53 lose their low bits in the conversion to double.
        case 8: { std::uint64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
        default: break;
        }
    } else if (m_itemKind == 2) {
        switch (size) {
        case 1: return static_cast<std::int8_t>(p[0]);
        case 2: { std::int16_t v; std::memcpy(&v, p, 2); return v; }
        case 4: { std::int32_t v; std::memcpy(&v, p, 4); return v; }
        case 8: { std::int64_t v; std::memcpy(&v, p, 8); return static_cast<double>(v); }
        default: break;
        }
    }
    m_logger->error(gzn::String("Failed data array item conversion to double. Item size %1 is not handled.")
                        .arg(static_cast<unsigned long long>(size)),
                    GZN_CODE_LOCATION);
    return 1.7976931348623157e308;
}

// Item index as an int32 for integer kinds. ok turns false and a sentinel is returned for a float
// kind, a missing index or an unhandled size.
std::int32_t DataArray::itemToInt(std::uint64_t index, bool* ok) const
{
    *ok = true;
    // Float arrays never convert to integers, even when their values are whole.
    if (m_itemKind != 1 && m_itemKind != 2) {
        *ok = false;
        m_logger->error("Error reading Vtu file: data array conversion failed. Cannot convert to int.", GZN_CODE_LOCATION);
        return 0;
    }
    const std::uint64_t size = m_itemSize;
    if ((size == 1 || size == 2 || size == 4 || size == 8) && index < m_data.size() / size) {
        const unsigned char* p = m_data.data() + index * size;
        if (size == 1)
            return static_cast<std::int8_t>(p[0]);
        if (size == 2) {
            std::int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        std::int32_t v;
        std::memcpy(&v, p, 4);  // the low 32 bits (little-endian host)
        return v;
    }
    *ok = false;
    m_logger->error(gzn::String("Failed data array item conversion to int. Item size %1 is not handled.")
                        .arg(static_cast<unsigned long long>(size)),
                    GZN_CODE_LOCATION);
    return 2147483647;
}

// Item index as an unsigned 32-bit value for integer kinds. ok turns false for the same cases as
// itemToInt. Signed items keep their bit pattern, so an int8 of -1 comes back as 255.
std::uint32_t DataArray::itemToUInt(std::uint64_t index, bool* ok) const
{
    *ok = true;
    if (m_itemKind != 1 && m_itemKind != 2) {
        *ok = false;
        m_logger->error("Error reading Vtu file: data array conversion failed. Cannot convert to int.", GZN_CODE_LOCATION);
        return 0;
    }
    const std::uint64_t size = m_itemSize;
    if ((size == 1 || size == 2 || size == 4 || size == 8) && index < m_data.size() / size) {
        const unsigned char* p = m_data.data() + index * size;
        if (size == 1)
            return p[0];
        if (size == 2) {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    *ok = false;
    m_logger->error(gzn::String("Failed data array item conversion to int. Item size %1 is not handled.")
                        .arg(static_cast<unsigned long long>(size)),
                    GZN_CODE_LOCATION);
    return 2147483647;
}

// Reverses the bytes of each whole item in place. Trailing bytes that do not fill an item are left
// as they are, and an item size of 0 or 1 changes nothing.
void DataArray::swapBytes(unsigned char* data, std::uint64_t byteCount, std::uint64_t itemSize)
{
    if (itemSize <= 1 || !data)
        return;
    for (std::uint64_t i = 0; i + itemSize <= byteCount; i += itemSize)
        std::reverse(data + i, data + i + itemSize);
}

// A lower bound on the base64 length of an uncompressed block, header included. It peeks at the
// byte count and restores the position, and returns 0 on failure. For example, 300 bytes with
// 4-byte items give 304 * 4 / 3 = 405.
std::uint64_t DataArray::readUncompressedEncodedBlockSize(VtkStream& stream, bool swap, std::uint64_t itemSize)
{
    if (itemSize != 4 && itemSize != 8) {
        vtkxml::vtkLogger()->error(
            gzn::String("Error reading Vtu file: cannot read uncompressed encoded block size. Unexpected header item size %1.")
                .arg(static_cast<unsigned long long>(itemSize)),
            GZN_CODE_LOCATION);
        return 0;
    }
    std::int64_t pos = stream.tell();
    std::uint64_t n = readEncodedHeaderItem(stream, swap, itemSize);
    stream.seek(pos);
    // A count beyond the file size gives 0, the same as a failed read.
    if (n > static_cast<std::uint64_t>(stream.size()))
        return 0;
    // The base64 text of header and data together is at least this long.
    return (n + itemSize) * 4 / 3;
}

// A lower bound on the base64 length of a compressed block. It peeks at the header and restores
// the position, and returns 0 when the header fails. For example, one block with 4-byte items
// gives a header of 16 bytes, 16 * 4 / 3 = 21, and 1000 compressed bytes add 1333.
std::uint64_t DataArray::readCompressedEncodedBlockSize(VtkStream& stream, bool swap, std::uint64_t itemSize)
{
    // The position is restored below whether or not the header parses, so the caller's next read
    // starts where it did.
    std::int64_t pos = stream.tell();
    CompressionHeader header;
    bool ok = readEncodedCompressionHeader(stream, header, swap, itemSize);
    stream.seek(pos);
    if (!ok)
        return 0;
    // The two base64 texts (header, then blocks) are at least this long together.
    return header.headerSize * 4 / 3 + header.dataSize() * 4 / 3;
}
