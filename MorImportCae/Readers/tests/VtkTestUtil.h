/*
 * Gives each VTK reader test a fresh temporary folder that is deleted afterwards, and builds VTK
 * XML unstructured-grid files as strings. bytesOf, headerItem, b64 and compressed produce the
 * binary, header and base64 forms of data arrays; asciiArray and vtuFile wrap data into DataArray
 * elements and a complete one-piece file, which write then saves into the scratch folder. The
 * builders keep no shared state, so they can be combined in any order.
 */
#pragma once
// Fixtures of the VTK reader tests: a scratch folder and writers of VTK data-array encodings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include <gtest/gtest.h>

// A scratch folder per test, removed afterwards.
class VtkScratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vtkreader_XXXXXX";
        // mkdtemp creates the folder and replaces the XXXXXX in place with a unique name, so tmpl
        // holds the real path once the assertion passes.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    // Removes the folder together with every file the test wrote; the quotes keep the path a
    // single shell argument.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = m_dir + "/" + name;
        // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of
        // the statement, so the file is complete before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string m_dir;
};

namespace vtktest {

// Standard base64 with '=' padding, four characters for each three bytes. For 4 bytes the loop
// emits 4 characters and the one leftover byte adds 2 more plus "==", 8 in all.
inline std::string b64(const std::string& bytes)
{
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += a[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += a[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

template <class T>
std::string bytesOf(const std::vector<T>& values, bool bigEndian = false)
{
    // Copies the values in host byte order; with bigEndian the bytes of each element are reversed
    // in place, so on a little-endian host a 32-bit 1 becomes 00 00 00 01.
    std::string s(values.size() * sizeof(T), '\0');
    // An empty vector gives an empty string without a copy.
    if (!values.empty())
        std::memcpy(&s[0], values.data(), s.size());
    if (bigEndian)
        for (std::size_t i = 0; i < s.size(); i += sizeof(T))
            std::reverse(s.begin() + i, s.begin() + i + sizeof(T));
    return s;
}

inline std::string headerItem(std::uint64_t v, int size, bool bigEndian)
{
    std::string s(size, '\0');
    // Size 4 keeps the low 32 bits; any other size copies all 8 bytes, so size is expected to be 4
    // or 8.
    if (size == 4) {
        std::uint32_t w = static_cast<std::uint32_t>(v);
        std::memcpy(&s[0], &w, 4);
    } else
        std::memcpy(&s[0], &v, 8);
    if (bigEndian)
        std::reverse(s.begin(), s.end());
    return s;
}

// Header and data of an uncompressed binary block.
inline std::string rawUncompressed(const std::string& data, int hdr, bool bigEndian)
{
    // The prefix is the data's byte count, so 12 data bytes with a 4-byte header give 16 bytes
    // whose first four hold 12.
    return headerItem(data.size(), hdr, bigEndian) + data;
}

// Header and blocks of a compressed binary block, as two parts.
inline void compressed(const std::string& data, std::size_t blockSize, int hdr, bool bigEndian, std::string& header,
                       std::string& blocks)
{
    // For 10 bytes and block size 4: n = 3 blocks of 4, 4 and 2 bytes, and last = 2; when the size
    // is an exact multiple, last is 0.
    std::size_t n = (data.size() + blockSize - 1) / blockSize;
    std::size_t last = data.size() % blockSize;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t len = std::min(blockSize, data.size() - i * blockSize);
        uLongf out = compressBound(len);
        std::string c(out, '\0');
        // Each block is compressed on its own, and out returns its compressed length, which trims
        // the buffer.
        compress(reinterpret_cast<Bytef*>(&c[0]), &out, reinterpret_cast<const Bytef*>(data.data() + i * blockSize), len);
        c.resize(out);
        parts.push_back(c);
    }
    // Header order is block count, block size and last-block size, followed by one compressed size
    // per block, which the loop below appends in block order.
    header = headerItem(n, hdr, bigEndian) + headerItem(blockSize, hdr, bigEndian) + headerItem(last, hdr, bigEndian);
    blocks.clear();
    for (const std::string& p : parts) {
        header += headerItem(p.size(), hdr, bigEndian);
        blocks += p;
    }
}

// A one-piece unstructured grid; arrays are given as complete DataArray elements.
inline std::string vtuFile(const std::string& rootAttributes, int points, int cells, const std::string& pointsArray,
                           const std::string& cellArrays, const std::string& pointData = "",
                           const std::string& cellData = "", const std::string& appended = "")
{
    // rootAttributes go straight into the VTKFile tag, so the caller supplies attributes such as
    // byte_order, header_type or compressor.
    std::string s = "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"1.0\" " + rootAttributes +
                    ">\n<UnstructuredGrid>\n<Piece NumberOfPoints=\"" + std::to_string(points) + "\" NumberOfCells=\"" +
                    std::to_string(cells) + "\">\n";
    // PointData and CellData sections are left out entirely when their content is empty.
    if (!pointData.empty())
        s += "<PointData>\n" + pointData + "</PointData>\n";
    if (!cellData.empty())
        s += "<CellData>\n" + cellData + "</CellData>\n";
    s += "<Points>\n" + pointsArray + "</Points>\n<Cells>\n" + cellArrays + "</Cells>\n</Piece>\n</UnstructuredGrid>\n";
    // The appended text lands after UnstructuredGrid but inside VTKFile, so the caller gives the
    // whole AppendedData element.
    if (!appended.empty())
        s += appended;
    s += "</VTKFile>\n";
    return s;
}

inline std::string asciiArray(const std::string& type, const std::string& name, int components, const std::string& values)
{
    // The values text is inserted verbatim between the tags.
    return "<DataArray type=\"" + type + "\" Name=\"" + name + "\" NumberOfComponents=\"" + std::to_string(components) +
           "\" format=\"ascii\">\n" + values + "\n</DataArray>\n";
}

// One unit hexahedron: eight points, one cell, in ASCII.
inline std::string hexPoints()
{
    // 24 numbers: eight points of three coordinates each.
    return asciiArray("Float32", "Points", 3, "0 0 0 1 0 0 1 1 0 0 1 0 0 0 1 1 0 1 1 1 1 0 1 1");
}

inline std::string hexCells()
{
    // offsets holds where each cell ends in connectivity, so the single value 8 makes the one cell
    // span all eight entries.
    return asciiArray("Int32", "connectivity", 1, "0 1 2 3 4 5 6 7") + asciiArray("Int32", "offsets", 1, "8") +
           asciiArray("UInt8", "types", 1, "12");
}

} // namespace vtktest
