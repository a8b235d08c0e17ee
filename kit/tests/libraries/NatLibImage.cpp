/*
 * Builds byte images of native library files for tests: four magics, versions of differing field
 * widths, header and data byte orders chosen apart, and records and data optionally split into two
 * chained blocks. NatImageBuild drives a Writer that appends blocks to one string: a reserved
 * header, a zeroed base record placeholder, each dataset's data and record chains, then the offset
 * and size tables; base words and header are filled in last, once offsets are known. Offsets are
 * kept in Writer units, and NatImageLayout gives byte positions so tests can change single words.
 */
#include "kit/tests/libraries/NatLibImage.h"

#include <algorithm>
#include <cstring>

namespace {

struct Widths
{
    int name, attname, attvalue;
};

// Widths in bytes of dataset name, attribute name and attribute value; version 5 and any number
// besides 1 to 4 get 256 for all three.
Widths WidthsOf(std::int64_t version)
{
    switch (version) {
    case 1: return {32, 16, 32};
    case 2: return {64, 16, 32};
    case 3: return {64, 16, 64};
    case 4: return {64, 32, 64};
    default: return {256, 256, 256};
    }
}

void Reverse(unsigned char* p, int n)
{
    std::reverse(p, p + n);
}

// A number of n bytes, reversed when asked.
void PutNumber(std::string& out, std::size_t at, std::int64_t value, int n, bool swap)
{
    // With n of 4 the value is cut to 32 bits; the bytes are taken in the machine's order and
    // reversed as a whole when swap is set.
    unsigned char b[8];
    if (n == 4) {
        const std::int32_t v = static_cast<std::int32_t>(value);
        std::memcpy(b, &v, 4);
    } else {
        std::memcpy(b, &value, 8);
    }
    if (swap)
        Reverse(b, n);
    std::memcpy(&out[at], b, static_cast<std::size_t>(n));
}

// Values of `item` bytes each, reversed per item when asked.
std::string Items(const std::vector<unsigned char>& values, int item, bool swap)
{
    // One-byte items are never reversed, and bytes past the last whole item stay as they are: 6
    // bytes with item 4 reverse only the first 4.
    std::string out(values.begin(), values.end());
    if (swap && item > 1)
        for (std::size_t i = 0; i + item <= out.size(); i += item)
            Reverse(reinterpret_cast<unsigned char*>(&out[i]), item);
    return out;
}

int ValueItem(std::int64_t datatype)
{
    switch (datatype) {
    case 1:
    case 2:
    case 6: return 4;
    case 4:
    case 7: return 8;
    default: return 1;
    }
}

int AttributeItem(int type)
{
    switch (type) {
    case 1:
    case 2: return 4;
    case 4: return 8;
    case 13: return 2;
    default: return 1;
    }
}

// unit is the granularity of stored offsets (256 for magic 31601, else 1), trailer the bytes after
// each payload, and swapHeader the order of the chain words in trailers.
struct Writer
{
    std::string bytes;
    int unit = 1;
    int trailer = 16;
    bool swapHeader = false;

    // A block holding the payload at the next unit boundary; its (offset, size).
    std::pair<std::int64_t, std::int64_t> Block(const std::string& payload)
    {
        // Padding on both sides keeps block starts unit-aligned, and the size counts payload and
        // trailer but no padding: with unit 256 and 300 bytes so far, a 10-byte payload with an
        // 8-byte trailer starts at 512, returns (2, 18) and leaves 768 bytes.
        while (bytes.size() % unit != 0)
            bytes.push_back('\0');
        const std::int64_t position = static_cast<std::int64_t>(bytes.size());
        const std::int64_t size = static_cast<std::int64_t>(payload.size()) + trailer;
        bytes += payload;
        bytes.append(static_cast<std::size_t>(trailer), '\0');
        while (bytes.size() % unit != 0)
            bytes.push_back('\0');
        return {position / unit, size};
    }

    // A record in two blocks when split (the second written first), else in one; the first
    // block's (offset, size).
    std::pair<std::int64_t, std::int64_t> Chain(const std::string& payload, bool split)
    {
        // Payloads under two bytes stay whole. Writing the second half first lets the first
        // block's trailer name it; 9 bytes give a 4-byte first block and a 5-byte second one.
        if (!split || payload.size() < 2)
            return Block(payload);
        const std::size_t half = payload.size() / 2;
        const auto second = Block(payload.substr(half));
        const auto first = Block(payload.substr(0, half));
        // The first block's trailer gets two words of trailer/2 bytes, offset then size, in the
        // header's order; the second block's trailer stays zero.
        const std::size_t at = static_cast<std::size_t>(first.first * unit + first.second - trailer);
        PutNumber(bytes, at, second.first, trailer / 2, swapHeader);
        PutNumber(bytes, at + trailer / 2, second.second, trailer / 2, swapHeader);
        return first;
    }
};

} // namespace

NatImageAttribute NatImageText(const std::string& name, const std::string& text, bool withTerminator)
{
    NatImageAttribute a;
    a.name = name;
    a.type = 3;
    // The value always ends in a zero byte, but the count includes it only when withTerminator is
    // set.
    a.count = static_cast<int>(text.size()) + (withTerminator ? 1 : 0);
    a.value.assign(text.begin(), text.end());
    a.value.push_back(0);
    return a;
}

NatImageAttribute NatImageInts(const std::string& name, const std::vector<int>& values)
{
    NatImageAttribute a;
    a.name = name;
    a.type = 1;
    a.count = static_cast<int>(values.size());
    a.value = NatImageBytes(values);
    return a;
}

std::string NatImageBuild(const NatImage& image, NatImageLayout* layout)
{
    // Magics 82610 and 32411 use 8-byte words, a 28-byte header and 16-byte trailers, the others
    // 4, 16 and 8; only 32411 has the 100-word base record.
    const bool wide = image.magic == 82610 || image.magic == 32411;
    const bool extended = image.magic == 32411;
    const int W = wide ? 8 : 4;
    const Widths widths = WidthsOf(image.version);
    const bool sd = image.swapData;
    Writer w;
    w.unit = image.magic == 31601 ? 256 : 1;
    w.trailer = wide ? 16 : 8;
    w.swapHeader = image.swapHeader;
    const std::size_t header = wide ? 28 : 16;
    w.bytes.assign(header, '\0');

    NatImageLayout lay;
    lay.word = W;
    lay.trailer = w.trailer;

    // The base record first (right after the header), filled in at the end.
    const int basewords = extended ? 100 : 7;
    // Reserved first so the base record lands right after the header, or at the first 256-byte
    // boundary for magic 31601.
    const auto base = w.Block(std::string(static_cast<std::size_t>(basewords * W), '\0'));
    lay.base = base.first * w.unit;

    const std::size_t n = image.datasets.size();
    std::vector<std::int64_t> offsets(n), sizes(n);
    std::vector<std::pair<std::int64_t, std::int64_t>> data(n);
    for (std::size_t d = 0; d < n; ++d) {
        const NatImageDataset& ds = image.datasets[d];
        // A dataset without data gets no block; its record's data offset and size stay 0, and so
        // does its layout entry.
        if (!ds.data.empty()) {
            data[d] = w.Chain(Items(ds.data, ValueItem(ds.datatype), sd), image.split);
            lay.data.push_back(data[d].first * w.unit);
        } else {
            lay.data.push_back(0);
        }
        // Record words follow the data order, not the header's; with 8-byte words and version 1,
        // the fixed part is 64 + 32 and each attribute 16 + 16 + 32.
        const std::size_t fixed = static_cast<std::size_t>(8 * W + widths.name);
        const std::size_t perattr = static_cast<std::size_t>(widths.attname + 2 * W + widths.attvalue);
        std::string r(fixed + perattr * ds.attributes.size(), '\0');
        PutNumber(r, 0, static_cast<std::int64_t>(ds.data.size()), W, sd);
        PutNumber(r, W, data[d].first, W, sd);
        PutNumber(r, 2 * W, data[d].second, W, sd);
        std::memcpy(&r[3 * W], ds.name.data(), std::min<std::size_t>(ds.name.size(), widths.name));
        const std::size_t after = static_cast<std::size_t>(3 * W + widths.name);
        PutNumber(r, after, ds.numvalues, W, sd);
        PutNumber(r, after + W, ds.rows, W, sd);
        PutNumber(r, after + 2 * W, ds.entities, W, sd);
        PutNumber(r, after + 3 * W, ds.datatype, W, sd);
        PutNumber(r, after + 4 * W, static_cast<std::int64_t>(ds.attributes.size()), W, sd);
        for (std::size_t a = 0; a < ds.attributes.size(); ++a) {
            const NatImageAttribute& at = ds.attributes[a];
            const std::size_t at0 = fixed + a * perattr;
            std::memcpy(&r[at0], at.name.data(), std::min<std::size_t>(at.name.size(), widths.attname));
            PutNumber(r, at0 + widths.attname, at.count, W, sd);
            PutNumber(r, at0 + widths.attname + W, at.type, W, sd);
            const std::string v = Items(at.value, AttributeItem(at.type), sd);
            std::memcpy(&r[at0 + widths.attname + 2 * W], v.data(), std::min<std::size_t>(v.size(), widths.attvalue));
        }
        const auto rec = w.Chain(r, image.split);
        offsets[d] = rec.first;
        sizes[d] = rec.second;
        lay.records.push_back(rec.first * w.unit);
    }

    // The tables, with room for a multiple of 4096 entries.
    const std::size_t capacity = std::max<std::size_t>(4096, (n + 4095) / 4096 * 4096);
    std::string offtab(capacity * W, '\0'), siztab(capacity * W, '\0');
    for (std::size_t d = 0; d < n; ++d) {
        PutNumber(offtab, d * W, offsets[d], W, sd);
        PutNumber(siztab, d * W, sizes[d], W, sd);
    }
    const auto ot = w.Block(offtab);
    const auto st = w.Block(siztab);
    lay.offsetTable = ot.first * w.unit;
    lay.sizeTable = st.first * w.unit;

    std::string b(static_cast<std::size_t>(basewords * W), '\0');
    // Word 1 is 0 for swapped data and 1 otherwise; a non-negative image.count replaces the real
    // dataset count in word 2.
    const std::int64_t words[7] = {image.version, sd ? 0 : 1,
                                   image.count >= 0 ? image.count : static_cast<std::int64_t>(n),
                                   ot.first, ot.second, st.first, st.second};
    for (int i = 0; i < 7; ++i)
        PutNumber(b, static_cast<std::size_t>(i * W), words[i], W, sd);
    if (extended) {
        const std::int64_t info[13] = {447, 5, 3, 2024, 9, 8, 7, 5, 3, 2024, 9, 8, 7};
        for (int i = 0; i < 13; ++i)
            PutNumber(b, static_cast<std::size_t>((7 + i) * W), info[i], W, sd);
    }
    std::memcpy(&w.bytes[static_cast<std::size_t>(lay.base)], b.data(), b.size());

    // The header: magic, an empty free list, the end offset.
    std::int32_t magic = image.magic;
    unsigned char mb[4];
    std::memcpy(mb, &magic, 4);
    if (image.swapHeader)
        Reverse(mb, 4);
    std::memcpy(&w.bytes[0], mb, 4);
    // Counted in units; every block ends padded, so the length is already a multiple of the unit.
    const std::int64_t end = static_cast<std::int64_t>(w.bytes.size()) / w.unit;
    PutNumber(w.bytes, 4, 0, wide ? 8 : 4, image.swapHeader);
    PutNumber(w.bytes, wide ? 12 : 8, 0, wide ? 8 : 4, image.swapHeader);
    PutNumber(w.bytes, wide ? 20 : 12, end, wide ? 8 : 4, image.swapHeader);
    if (layout)
        *layout = lay;
    return w.bytes;
}
