/*
 * Builds byte images of record-structured binary files for tests, and reads values back out of
 * them. Body collects one record's payload, reversing each value's bytes when its swap flag is
 * set. RecordFile frames each Body as length, flags, payload and length, and returns the record's
 * word position so that patch can later overwrite payload words. Free helpers zlib-compress
 * payloads, split an image into numbered pieces, and write or read files. WordAt and DoubleAt
 * decode little-endian bytes whatever the swap setting.
 */
#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <zlib.h>

#include "kit/formats/ansys/results/vdm_ANSLibio.h"

namespace anstest {

namespace {

// Copies n bytes of value in host order, and reverses them when swap is set, so on a little-endian
// host an int32 of 1 is written as 00 00 00 01.
void Append(std::string& out, const void* value, std::size_t n, bool swap)
{
    const char* p = static_cast<const char*>(value);
    std::string item(p, n);
    if (swap)
        std::reverse(item.begin(), item.end());
    out += item;
}

} // namespace

Body& Body::i(std::int32_t v)
{
    Append(bytes, &v, 4, swap);
    return *this;
}

Body& Body::ints(const std::vector<int>& values)
{
    for (int v : values)
        i(v);
    return *this;
}

Body& Body::d(double v)
{
    Append(bytes, &v, 8, swap);
    return *this;
}

Body& Body::doubles(const std::vector<double>& values)
{
    for (double v : values)
        d(v);
    return *this;
}

Body& Body::f(float v)
{
    Append(bytes, &v, 4, swap);
    return *this;
}

Body& Body::floats(const std::vector<float>& values)
{
    for (float v : values)
        f(v);
    return *this;
}

Body& Body::h(std::int16_t v)
{
    Append(bytes, &v, 2, swap);
    return *this;
}

// Appends exactly four characters without swapping, so the caller must pass at least four
// characters.
Body& Body::text(const char* four)
{
    bytes.append(four, 4);
    return *this;
}

// Zero-fills to the next multiple of 4 bytes, so 10 bytes become 12 and the payload ends on a word
// boundary.
Body& Body::pad()
{
    while (bytes.size() % 4)
        bytes.push_back('\0');
    return *this;
}

Body RecordFile::body() const
{
    Body b;
    b.swap = m_swap;
    return b;
}

void RecordFile::word(std::int32_t v)
{
    Append(m_bytes, &v, 4, m_swap);
}

// The first record has 100 integer words: word 0 is 12, word 9 holds the four release characters,
// word 25 is param1, and the rest are 0. The second record holds secondWords words counting 12, 1,
// 2 and so on.
void RecordFile::headers(const char* storedRelease, int param1, int secondWords)
{
    Body header = body();
    for (int w = 0; w < 100; ++w) {
        if (w == 9)
            header.text(storedRelease);
        else
            header.i(w == 25 ? param1 : w == 0 ? 12 : 0);
    }
    add(VDM_ANSLIBIO_INTEGER, header);
    Body second = body().i(12);
    for (int w = 1; w < secondWords; ++w)
        second.i(w);
    add(VDM_ANSLIBIO_INTEGER, second);
}

std::int64_t RecordFile::add(std::uint32_t flags, const Body& b)
{
    const std::int64_t n = b.words();
    // With m_wordCount set, the length is the payload's word count. Otherwise it counts bytes,
    // including the 4-byte flags word, so 10 payload words give 4 + 40 = 44.
    return addLength(static_cast<std::int32_t>(m_wordCount ? n : 4 + 4 * n), flags, b);
}

std::int64_t RecordFile::addLength(std::int32_t length, std::uint32_t flags, const Body& b)
{
    const std::int64_t at = position();
    word(length);
    word(static_cast<std::int32_t>(flags));
    m_bytes += b.bytes;
    word(length);
    return at;
}

std::int64_t RecordFile::ints(const std::vector<int>& values)
{
    return add(VDM_ANSLIBIO_INTEGER, body().ints(values));
}

std::int64_t RecordFile::doubles(const std::vector<double>& values)
{
    return add(0, body().doubles(values));
}

std::int64_t RecordFile::floats(const std::vector<float>& values)
{
    return add(VDM_ANSLIBIO_REDUCED, body().floats(values));
}

// The length describes the padded compressed bytes, not the plain payload, and the ZLIB flag is
// added to the caller's flags.
std::int64_t RecordFile::compressed(std::uint32_t flags, const Body& plain)
{
    Body stored = body();
    stored.bytes = Deflate(plain.bytes);
    stored.pad();
    return add(flags | VDM_ANSLIBIO_ZLIB, stored);
}

void RecordFile::padTo(std::int64_t at)
{
    while (position() < at)
        word(0);
}

// record is a word position returned by add, and the +2 skips the length and flags words, so word
// 0 is the first payload word.
void RecordFile::patch(std::int64_t record, int word, std::int32_t value)
{
    std::string item(reinterpret_cast<const char*>(&value), 4);
    if (m_swap)
        std::reverse(item.begin(), item.end());
    m_bytes.replace(static_cast<std::size_t>(4 * (record + 2 + word)), 4, item);
}

std::string Deflate(const std::string& bytes)
{
    // compressBound sizes the buffer for the worst case, compress2 lowers size to the bytes
    // actually produced, and resize trims to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

// Each piece holds pieceWords words, and the last piece may be shorter. For example, 10 bytes at 2
// words give pieces of 8 and 2 bytes, and empty input gives no pieces.
std::vector<std::string> Split(const std::string& bytes, std::int64_t pieceWords)
{
    std::vector<std::string> pieces;
    const std::size_t step = static_cast<std::size_t>(4 * pieceWords);
    for (std::size_t at = 0; at < bytes.size(); at += step)
        pieces.push_back(bytes.substr(at, step));
    return pieces;
}

// Piece 0 keeps the bare name, while later pieces get a two-digit suffix one above their index, so
// piece 1 becomes name02.
std::string PieceName(const std::string& name, int piece)
{
    if (piece == 0)
        return name;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", piece + 1);
    return name + digits;
}

// Truncates any existing file and returns true only if both the open and the write succeeded.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::int32_t WordAt(const std::string& bytes, std::int64_t offset)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // Offset is in bytes; the word is read least significant byte first, regardless of host order
    // or swap.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 |
                                     static_cast<std::uint32_t>(p[3]) << 24);
}

double DoubleAt(const std::string& bytes, std::int64_t offset)
{
    std::uint64_t u = 0;
    // Starting at byte 7 puts the last byte in the top bits, a little-endian read whose bits
    // memcpy then reinterprets as a double.
    for (int k = 7; k >= 0; --k)
        u = u << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset + k)]);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // An unopenable file yields the same empty string as an empty file.
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace anstest
