#pragma once
// Native dataset files built byte by byte for the tests, in any of the four forms, any
// version and either byte order, independently of the library that reads them: every record
// in one block of its own, laid out as the file format describes. Tests and the fuzz seeds
// use these images to check what the library reads, and corrupt them to check how it fails.
#include <cstdint>
#include <string>
#include <vector>

struct NatImageAttribute
{
    std::string name;
    int type = 1;   // 1 int, 2 float, 3 text, 4 double, 13 two-byte units
    int count = 0;  // values as stored (a text of the 32-bit forms without its terminator)
    std::vector<unsigned char> value; // the values in the machine's order
};

struct NatImageDataset
{
    std::string name;
    std::int64_t numvalues = 0;
    std::int64_t rows = 1;
    std::int64_t entities = 1;
    std::int64_t datatype = 1;
    std::vector<NatImageAttribute> attributes;
    std::vector<unsigned char> data; // the values in the machine's order
};

struct NatImage
{
    int magic = 32411;      // 101491, 31601, 82610 or 32411
    bool swapHeader = false; // header fields and trailers byte-reversed
    bool swapData = false;   // base record, tables, records and values byte-reversed
    std::int64_t version = 5;
    std::vector<NatImageDataset> datasets;
    std::int64_t count = -1; // base word 2; -1: the number of datasets
    bool split = false;      // information and data records in two chained blocks each
};

// Where the parts of a built image lie (byte positions), for tests that corrupt them.
struct NatImageLayout
{
    std::int64_t base = 0;        // the base record's block
    std::int64_t offsetTable = 0; // the tables' blocks
    std::int64_t sizeTable = 0;
    std::vector<std::int64_t> records; // each dataset's information record block
    std::vector<std::int64_t> data;    // each dataset's data block (0: none)
    int word = 8;                 // bytes of a record word
    int trailer = 16;             // bytes of a block trailer
};

std::string NatImageBuild(const NatImage& image, NatImageLayout* layout = nullptr);

// Helpers for the values of datasets and attributes.
template <typename T> std::vector<unsigned char> NatImageBytes(const std::vector<T>& values)
{
    const auto* p = reinterpret_cast<const unsigned char*>(values.data());
    return std::vector<unsigned char>(p, p + values.size() * sizeof(T));
}
NatImageAttribute NatImageText(const std::string& name, const std::string& text, bool withTerminator);
NatImageAttribute NatImageInts(const std::string& name, const std::vector<int>& values);
