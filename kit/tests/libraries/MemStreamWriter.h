#pragma once
// Writes memory-library streams for the tests, in the machine's byte order or reversed:
// the header, then each library block with its datasets, attributes, values and nested
// sub-libraries, laid out independently of the loader.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct MemAtt
{
    std::string name;
    int type = 3;
    int length = 0;                   // kept number of values
    std::vector<unsigned char> value; // in the machine's order
};

struct MemDs
{
    std::string name;
    std::int64_t length = 0;
    int rows = 1;
    int columns = 0;
    int datatype = 0;
    std::vector<MemAtt> atts;
    bool present = true;               // the data-present word
    std::vector<unsigned char> values; // in the machine's order
    std::vector<MemDs> sub;            // the sub-library of data type 0
    int padding = 0;                   // bytes after the used fields of the dataset record
};

template <typename T> std::vector<unsigned char> MemBytes(const std::vector<T>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

template <typename T> MemAtt MemNumbers(const std::string& name, int type, const std::vector<T>& values)
{
    MemAtt a;
    a.name = name;
    a.type = type;
    a.length = static_cast<int>(values.size());
    a.value = MemBytes(values);
    return a;
}

inline MemAtt MemText(const std::string& name, const std::string& text)
{
    MemAtt a;
    a.name = name;
    a.type = 3;
    a.length = static_cast<int>(text.size()) + 1;
    a.value.assign(text.begin(), text.end());
    a.value.push_back(0);
    return a;
}

// A dataset of rows x columns with the values (their number follows from their bytes).
template <typename T>
MemDs MemValues(const std::string& name, int rows, int columns, int datatype, const std::vector<T>& values);

// A sub-library dataset holding the datasets.
inline MemDs MemLibrary(const std::string& name, std::vector<MemDs> datasets)
{
    MemDs d;
    d.name = name;
    d.rows = 0;
    d.sub = std::move(datasets);
    return d;
}

class MemStreamWriter
{
public:
    explicit MemStreamWriter(bool reversed) : m_reversed(reversed) {}

    // The whole stream: magic, the unused word, the four date and time triples, the root.
    std::vector<unsigned char> stream(const std::vector<MemDs>& root, const int dates[12])
    {
        m_out.clear();
        int32(0x10AD);
        int32(0);
        for (int k = 0; k < 12; ++k)
            int32(dates[k]);
        library(root);
        return m_out;
    }

    static int width(int datatype)
    {
        switch (datatype) {
        case 1: case 2: case 3: return 4;
        case 4: case 6: return 8;
        case 7: return 16;
        default: return 0;
        }
    }

private:
    void raw(const void* p, std::size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    // A word of n bytes in the stream's order.
    void word(const void* p, std::size_t n)
    {
        std::vector<unsigned char> w(static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        if (m_reversed)
            std::reverse(w.begin(), w.end());
        raw(w.data(), n);
    }
    void int32(std::int32_t v) { word(&v, 4); }
    void int64(std::int64_t v) { word(&v, 8); }
    // Values of `unit` bytes each, reversed one by one in a reversed stream.
    void units(const std::vector<unsigned char>& bytes, std::size_t unit)
    {
        for (std::size_t i = 0; i + unit <= bytes.size(); i += unit)
            word(bytes.data() + i, unit);
        raw(bytes.data() + bytes.size() / unit * unit, bytes.size() % unit);
    }
    // A record: its length word, then the bytes written by fill.
    template <typename Fill> void record(Fill fill)
    {
        const std::size_t at = m_out.size();
        int32(0);
        fill();
        std::int32_t length = static_cast<std::int32_t>(m_out.size() - at - 4);
        std::vector<unsigned char> saved(m_out.begin() + static_cast<std::ptrdiff_t>(at + 4), m_out.end());
        m_out.resize(at);
        int32(length);
        raw(saved.data(), saved.size());
    }
    void library(const std::vector<MemDs>& datasets)
    {
        int32(static_cast<std::int32_t>(datasets.size()));
        for (const MemDs& d : datasets) {
            record([&] {
                int32(0);
                int32(static_cast<std::int32_t>(d.name.size() + 1));
                raw(d.name.c_str(), d.name.size() + 1);
                int64(d.length);
                int32(d.rows);
                int32(d.columns);
                int32(d.datatype);
                m_out.insert(m_out.end(), static_cast<std::size_t>(d.padding), 0xEE);
            });
            int32(static_cast<std::int32_t>(d.atts.size()));
            for (const MemAtt& a : d.atts)
                record([&] {
                    int32(0);
                    int32(static_cast<std::int32_t>(a.name.size() + 1));
                    raw(a.name.c_str(), a.name.size() + 1);
                    int32(a.type);
                    int32(a.length);
                    int32(static_cast<std::int32_t>(a.value.size()));
                    units(a.value, a.type == 4 ? 8 : a.type == 13 ? 2 : a.type == 3 ? 1 : 4);
                });
            if (d.datatype == 0) {
                library(d.sub);
                continue;
            }
            int64(d.present ? 1 : 0);
            if (d.present)
                units(d.values, d.datatype == 4 || d.datatype == 7 ? 8 : 4);
        }
    }

    bool m_reversed;
    std::vector<unsigned char> m_out;
};

template <typename T>
MemDs MemValues(const std::string& name, int rows, int columns, int datatype, const std::vector<T>& values)
{
    MemDs d;
    d.name = name;
    d.rows = rows;
    d.columns = columns;
    d.datatype = datatype;
    d.values = MemBytes(values);
    d.length = static_cast<std::int64_t>(d.values.size()) / MemStreamWriter::width(datatype);
    return d;
}
