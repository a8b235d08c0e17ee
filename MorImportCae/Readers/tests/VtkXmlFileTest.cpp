// The VTK XML reader and the data-array decoder on generated files.
#include <algorithm>
#include <memory>

#include "MorImportCae/Readers/Vtk/VtuReader_p.h"
#include "MorImportCae/Readers/tests/VtkTestUtil.h"

namespace vtk_xml_file_test {

using namespace vtktest;

namespace {

// Tests the VTK XML parser and the data-array decoder on files generated under a scratch
// directory. Each case writes a `.vtu` text, parses it into a `VtkXmlFile` element tree, and walks
// to a `DataArray` element. It then creates an array for a given item count and reads it as ASCII,
// inline binary or appended data. The helpers only work in this order: `parse`, then
// `pointDataArray`, then `DataArray::create`, then `read` or a sliced read. `m_file` keeps the
// latest tree alive while arrays made from its elements are still used. Every case expects either
// exact values or a clean `false` or null.
class VtkXml : public VtkScratch {
protected:
    // Each call overwrites the same `f.vtu`. The file object is returned even when parsing fails,
    // so callers can still inspect `rootElement()`. The expectation is only checked, not asserted.
    std::unique_ptr<VtkXmlFile> parse(const std::string& content, bool expectOk = true)
    {
        std::string path = write("f.vtu", content);
        std::unique_ptr<VtkXmlFile> f(new VtkXmlFile(WqString(path.c_str())));
        EXPECT_EQ(f->parse(), expectOk);
        return f;
    }
    // The first data array of the piece's point data.
    static VtkXmlElement* pointDataArray(VtkXmlFile& f, int index = 0)
    {
        // This does no null checks. The file must hold `VTKFile/UnstructuredGrid/Piece/PointData`,
        // or the walk dereferences a null element.
        VtkXmlElement* piece = f.rootElement()->childElement("UnstructuredGrid", 0)->childElement("Piece", 0);
        return piece->childElement("PointData", 0)->childElement("DataArray", static_cast<std::uint64_t>(index));
    }
    // Reads point-data array 0 of a file expecting count items; null when the read fails.
    std::unique_ptr<DataArray> readPointData(const std::string& content, std::uint64_t count)
    {
        // The result is kept in `m_file` rather than a local, so the element tree passed to
        // `DataArray::create` is still alive when the caller uses the returned array.
        m_file = parse(content);
        if (!m_file->rootElement())
            return nullptr;
        // A null from `create` (bad type or format) and a failed `read` both come back as null, so
        // the tests see one outcome for either fault.
        std::unique_ptr<DataArray> a(DataArray::create(pointDataArray(*m_file), count));
        if (!a || !a->read())
            return nullptr;
        return a;
    }
    std::unique_ptr<VtkXmlFile> m_file;
};

} // namespace

TEST_F(VtkXml, DeclarationCommentsAndQuotes)
{
    auto f = parse("<?xml version='1.0'?>\n<!-- first -->\n<VTKFile type='UnstructuredGrid' a=\"x &amp;lt; y\" "
                   "b='x&amp;amp;y' c='&#65;' a='second'>\n<!-- between -->\n<UnstructuredGrid>\n"
                   "<Piece NumberOfPoints='8'>\n</Piece>\n<Piece NumberOfPoints='2'></Piece>\n<PointData/>\n"
                   "</UnstructuredGrid>\n</VTKFile>\n");
    VtkXmlElement* root = f->rootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "VTKFile");
    // The entity in the attribute is decoded one level: `&amp;lt;` becomes `&lt;`.
    EXPECT_EQ(root->stringAttribute("a", ""), "x &lt; y");  // repeated attribute keeps the first
    EXPECT_EQ(root->stringAttribute("b", ""), "x&y");
    // Numeric character references are kept as written, not turned into characters.
    EXPECT_EQ(root->stringAttribute("c", ""), "&#65;");
    VtkXmlElement* grid = root->uniqueChildElement("UnstructuredGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->childElementCount("Piece"), 2u);
    // `uniqueChildElement` gives null when the name occurs more than once; with two `Piece`
    // children there is no unique one.
    EXPECT_EQ(grid->uniqueChildElement("Piece"), nullptr);
    EXPECT_EQ(grid->childElement("Piece", 1)->intAttribute("NumberOfPoints", -1), 2);
    EXPECT_EQ(grid->childElement("Piece", 1)->index(), 1u);
    // The path joins element names from the root with dots and carries no index, so piece 0 and
    // piece 1 share it.
    EXPECT_EQ(grid->childElement("Piece", 0)->path(), "VTKFile.UnstructuredGrid.Piece");
    EXPECT_NE(grid->uniqueChildElement("PointData"), nullptr);  // "<PointData/>" is named PointData
}

TEST_F(VtkXml, MalformedStartTagsFail)
{
    // In order, these cover: an unquoted value, an unterminated quote, an empty value, a
    // self-closed root, a mismatched end tag, unclosed elements, an empty file, then an unknown
    // byte order, header type and compressor. Each must make `parse` return `false`.
    for (const char* bad : {"<VTKFile a=8>\n</VTKFile>", "<VTKFile a='8>\n</VTKFile>", "<VTKFile a=>\n</VTKFile>",
                            "<VTKFile/>", "<VTKFile>\n<A>\n</B>\n</VTKFile>", "<VTKFile>\n<A>\n", "",
                            "<VTKFile byte_order='middle'>\n</VTKFile>",
                            "<VTKFile header_type='UInt16'>\n</VTKFile>", "<VTKFile compressor='lz4'>\n</VTKFile>"}) {
        SCOPED_TRACE(bad);
        parse(bad, false);
    }
}

TEST_F(VtkXml, FileSettings)
{
    auto f = parse("<VTKFile byte_order='BigEndian' compressor='vtkZLibDataCompressor' header_type='UInt64'>\n</VTKFile>");
    // The test expects 0 for `BigEndian` and for the zlib compressor, and 1 for each when the
    // attribute is absent. `UInt64` headers give 8-byte items, and the default gives 4.
    EXPECT_EQ(f->byteOrder(), 0);
    EXPECT_EQ(f->compressor(), 0);
    EXPECT_EQ(f->headerItemSize(), 8u);
    auto g = parse("<VTKFile>\n</VTKFile>");
    EXPECT_EQ(g->byteOrder(), 1);
    EXPECT_EQ(g->compressor(), 1);
    EXPECT_EQ(g->headerItemSize(), 4u);
}

TEST_F(VtkXml, DeepNestingIsRefused)
{
    std::string s = "<VTKFile>";
    // Five thousand nested elements go past the parser's depth limit, so parsing returns `false`
    // instead of recursing without bound.
    for (int i = 0; i < 5000; ++i)
        s += "<A>";
    parse(s, false);
}

TEST_F(VtkXml, AsciiArrays)
{
    // `count` is the item count the array is created for. `first` and `last` are items 0 and
    // `count - 1`, and are read only when `ok` is true.
    struct Case {
        const char* type;
        const char* values;
        std::uint64_t count;
        bool ok;
        double first;
        double last;
    } cases[] = {
        {"Float32", "1 2.5 -3e2", 3, true, 1.0, -300.0},
        {"Float32", "1 2.5 -3e2", 4, false, 0, 0},  // fewer numbers than items
        {"UInt8", "200 255 0", 3, true, 200, 0},    // unsigned bytes above 127 are valid
        {"UInt8", "256", 1, false, 0, 0},
        {"UInt8", "-1", 1, false, 0, 0},
        {"Int8", "-128 127", 2, true, -128, 127},
        {"Int8", "128", 1, false, 0, 0},
        {"Int16", "-32768 32767", 2, true, -32768, 32767},
        {"UInt32", "4294967295", 1, true, 4294967295.0, 4294967295.0},
        {"Int64", "-9000000000 5", 2, true, -9e9, 5},
        {"UInt64", "9223372036854775808", 1, true, 9.223372036854776e18, 9.223372036854776e18},
        {"Float64", "1e300\n\t-2.25", 2, true, 1e300, -2.25},
        {"Int32", "1 2 x 4", 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.values);
        std::string file = vtuFile("", 8, 1, hexPoints(), hexCells(), asciiArray(c.type, "r", 1, c.values));
        auto a = readPointData(file, c.count);
        ASSERT_EQ(a != nullptr, c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(a->itemToDouble(0), c.first);
            EXPECT_DOUBLE_EQ(a->itemToDouble(c.count - 1), c.last);
        }
    }
}

TEST_F(VtkXml, AsciiArrayAcrossChunks)
{
    // More than one 32768-character chunk, numbers cut at the chunk boundary read whole.
    std::string values;
    const int n = 20000;
    // Numbers up to 139993 with separators make well over 32768 characters, so some number is
    // split across a chunk boundary. The newline every ten values also checks that line breaks
    // count as whitespace.
    for (int i = 0; i < n; ++i)
        values += std::to_string(i * 7) + (i % 10 == 9 ? "\n" : " ");
    auto a = readPointData(vtuFile("", n, 0, asciiArray("Float32", "Points", 3, "0"), hexCells(),
                                   asciiArray("Int32", "r", 1, values)),
                           n);
    ASSERT_NE(a, nullptr);
    bool ok = true;
    for (int i = 0; i < n; ++i)
        ok = ok && a->itemToDouble(static_cast<std::uint64_t>(i)) == i * 7;
    EXPECT_TRUE(ok);
}

TEST_F(VtkXml, BinaryEncodingsEachHeaderAndByteOrder)
{
    const std::vector<std::int32_t> values = {12, -7, 1 << 20};
    // This runs all eight combinations of header item size (4 or 8 bytes), byte order and
    // compression for the same three `Int32` values.
    for (int hdr : {4, 8}) {
        for (bool big : {false, true}) {
            for (bool zlib : {false, true}) {
                SCOPED_TRACE(std::to_string(hdr) + (big ? " big" : " little") + (zlib ? " zlib" : " plain"));
                std::string data = bytesOf(values, big);
                std::string text;
                if (zlib) {
                    std::string header, blocks;
                    // For zlib, the block header and the compressed blocks are encoded in base64
                    // separately and then concatenated, as inline compressed data expects. Plain
                    // data is a size header plus the bytes, encoded as one base64 string.
                    compressed(data, 8, hdr, big, header, blocks);
                    text = b64(header) + b64(blocks);
                } else
                    text = b64(rawUncompressed(data, hdr, big));
                std::string root = std::string("byte_order='") + (big ? "BigEndian" : "LittleEndian") +
                                   "' header_type='" + (hdr == 4 ? "UInt32" : "UInt64") + "'" +
                                   (zlib ? " compressor='vtkZLibDataCompressor'" : "");
                std::string array = "<DataArray type='Int32' Name='r' format='binary'>\n  " + text + "\n</DataArray>\n";
                auto a = readPointData(vtuFile(root, 8, 1, hexPoints(), hexCells(), array), 3);
                ASSERT_NE(a, nullptr);
                // One `ok` flag is shared by the three calls; the final check shows that the last
                // call succeeded.
                bool ok = false;
                EXPECT_EQ(a->itemToInt(0, &ok), 12);
                EXPECT_EQ(a->itemToInt(1, &ok), -7);
                EXPECT_EQ(a->itemToInt(2, &ok), 1 << 20);
                EXPECT_TRUE(ok);
            }
        }
    }
}

TEST_F(VtkXml, AppendedRawAndBase64)
{
    std::vector<double> v1 = {1.5, -2.5, 3.25, 4};
    std::vector<float> v2 = {7.f, 8.f};
    for (bool raw : {true, false}) {
        for (bool zlib : {false, true}) {
            for (bool big : {false, true}) {
                SCOPED_TRACE(std::string(raw ? "raw" : "base64") + (zlib ? " zlib" : "") + (big ? " big" : ""));
                std::string blocks[2];
                std::string datas[2] = {bytesOf(v1, big), bytesOf(v2, big)};
                for (int i = 0; i < 2; ++i) {
                    if (zlib) {
                        std::string h, b;
                        // The block size is 16 bytes, so the 32 bytes of `v1` make two compressed
                        // blocks and the 8 bytes of `v2` make one. The header items are 8 bytes,
                        // matching `header_type='UInt64'`.
                        compressed(datas[i], 16, 8, big, h, b);
                        blocks[i] = raw ? h + b : b64(h) + b64(b);
                    } else
                        blocks[i] = raw ? rawUncompressed(datas[i], 8, big) : b64(rawUncompressed(datas[i], 8, big));
                }
                // The second block spells the end tag inside raw data on purpose.
                std::string appended = "<AppendedData encoding='" + std::string(raw ? "raw" : "base64") + "'>\n _" +
                                       blocks[0] + blocks[1] + (raw ? "</AppendedData>" : "") + "\n</AppendedData>\n";
                std::string pd = "<DataArray type='Float64' Name='a' format='appended' offset='0'/>\n"
                                 "<DataArray type='Float32' Name='b' format='appended' offset='" +
                                 std::to_string(blocks[0].size()) + "'>\n</DataArray>\n";
                std::string root = std::string("header_type='UInt64' byte_order='") + (big ? "BigEndian" : "LittleEndian") +
                                   "'" + (zlib ? " compressor='vtkZLibDataCompressor'" : "");
                m_file = parse(vtuFile(root, 4, 1, hexPoints(), hexCells(), pd, "", appended));
                ASSERT_NE(m_file->rootElement(), nullptr);
                EXPECT_GE(m_file->appendedDataPosition(), 0);
                std::unique_ptr<DataArray> a(DataArray::create(pointDataArray(*m_file, 0), 4));
                std::unique_ptr<DataArray> b(DataArray::create(pointDataArray(*m_file, 1), 2));
                ASSERT_TRUE(a && a->read());
                ASSERT_TRUE(b && b->read());
                EXPECT_DOUBLE_EQ(a->itemToDouble(1), -2.5);
                EXPECT_DOUBLE_EQ(a->itemToDouble(3), 4.0);
                EXPECT_DOUBLE_EQ(b->itemToDouble(1), 8.0);
            }
        }
    }
}

TEST_F(VtkXml, CompressedBlocksInflateToTheirSizes)
{
    // The size is 32868 = 32768 + 100, so with 32768-byte blocks there are two blocks, the last
    // one holding 100 bytes.
    std::vector<std::uint8_t> bytes(32868);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    std::string header, blocks;
    compressed(bytesOf(bytes), 32768, 4, false, header, blocks);
    std::string array = "<DataArray type='UInt8' Name='r' format='binary'>" + b64(header) + b64(blocks) + "</DataArray>\n";
    std::string root = "compressor='vtkZLibDataCompressor'";
    auto a = readPointData(vtuFile(root, 32868, 1, hexPoints(), hexCells(), array), 32868);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data().size(), 32868u);
    EXPECT_DOUBLE_EQ(a->itemToDouble(32867), static_cast<std::uint8_t>(32867 * 31));
    // A header whose last block claims another size fails.
    std::string bad = header;
    // The 4-byte header items are block count, block size, last block size, then compressed sizes.
    // Byte 8 is the low byte of the last block size, which changes from 100 to 99. The inflated
    // block then no longer matches its declared size, and the read must fail.
    bad[8] = static_cast<char>(99);
    std::string badArray = "<DataArray type='UInt8' Name='r' format='binary'>" + b64(bad) + b64(blocks) + "</DataArray>\n";
    EXPECT_EQ(readPointData(vtuFile(root, 32868, 1, hexPoints(), hexCells(), badArray), 32868), nullptr);
}

TEST_F(VtkXml, HostileSizesFailCleanly)
{
    // Headers that promise far more than the file holds: refused without sizing memory from them.
    std::string huge = headerItem(0xFFFFFFF0ULL, 4, false) + "abcd";
    std::string h1 = "<DataArray type='Int32' Name='r' format='binary'>" + b64(huge) + "</DataArray>\n";
    EXPECT_EQ(readPointData(vtuFile("", 8, 1, hexPoints(), hexCells(), h1), 3), nullptr);
    // The header declares 0x7FFFFFFF blocks of 2^30 bytes each, but only a few base64 bytes
    // follow.
    std::string blocksHeader = headerItem(0x7FFFFFFF, 4, false) + headerItem(1 << 30, 4, false) + headerItem(0, 4, false);
    std::string h2 = "<DataArray type='Int32' Name='r' format='binary'>" + b64(blocksHeader) + "AAAA</DataArray>\n";
    EXPECT_EQ(readPointData(vtuFile("compressor='vtkZLibDataCompressor'", 8, 1, hexPoints(), hexCells(), h2), 3), nullptr);
    // The 8-byte header items declare one block of 2^40 bytes (last size 0) with 10 compressed
    // bytes, and the ten digits are not zlib data. Creating for 2^37 `Float64` items matches the
    // declared 2^40 bytes, so only `read` can refuse it.
    std::string oneBlock = headerItem(1, 8, false) + headerItem(1ULL << 40, 8, false) + headerItem(0, 8, false) +
                           headerItem(10, 8, false);
    std::string appended = "<AppendedData encoding='raw'>_" + oneBlock + "0123456789</AppendedData>\n";
    std::string h3 = "<DataArray type='Float64' Name='r' format='appended' offset='0'/>\n";
    m_file = parse(vtuFile("header_type='UInt64' compressor='vtkZLibDataCompressor'", 8, 1, hexPoints(), hexCells(), h3, "",
                           appended));
    std::unique_ptr<DataArray> a(DataArray::create(pointDataArray(*m_file), 1ULL << 37));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->read());
    // An offset beyond the end of the file.
    std::string h4 = "<DataArray type='Float64' Name='r' format='appended' offset='99999999'/>\n";
    // The appended section is empty after the underscore, so offset 99999999 points past the end
    // of the file.
    m_file = parse(vtuFile("", 8, 1, hexPoints(), hexCells(), h4, "", "<AppendedData encoding='raw'>_</AppendedData>\n"));
    std::unique_ptr<DataArray> b(DataArray::create(pointDataArray(*m_file), 1));
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->read());
}

TEST_F(VtkXml, CreationRules)
{
    std::string pd = asciiArray("Float32", "r", 1, "1") +
                     "<DataArray type='Float32' Name='u' format='ASCII'>1</DataArray>\n"
                     "<DataArray type='Int12' Name='v' format='ascii'>1</DataArray>\n"
                     "<DataArray type='String' Name='w' format='ascii'>1</DataArray>\n"
                     "<DataArray type='Float32' Name='x' format='appended' offset='0'/>\n"
                     "<DataArray type='Float32' Name='y' format='hex'>1</DataArray>\n";
    m_file = parse(vtuFile("", 1, 0, hexPoints(), hexCells(), pd));
    // Array 1 uses format `ASCII` in upper case; `create` accepts it, but `read` then fails.
    std::unique_ptr<DataArray> upper(DataArray::create(pointDataArray(*m_file, 1), 1));
    ASSERT_NE(upper, nullptr);
    EXPECT_FALSE(upper->read());  // "ASCII" is created but not read
    // Array 2 has an unknown type (`Int12`), array 3 has type `String`, array 4 is appended in a
    // file without `AppendedData`, and array 5 has format `hex`. For each of these, `create`
    // returns null.
    for (int i : {2, 3, 4, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DataArray::create(pointDataArray(*m_file, i), 1), nullptr);
    }
}

TEST_F(VtkXml, ItemConversions)
{
    std::string pd = asciiArray("UInt8", "a", 1, "200") + asciiArray("Int64", "b", 1, "4294967297") +
                     asciiArray("Float32", "c", 1, "2.5");
    m_file = parse(vtuFile("", 1, 0, hexPoints(), hexCells(), pd));
    std::unique_ptr<DataArray> a(DataArray::create(pointDataArray(*m_file, 0), 1));
    std::unique_ptr<DataArray> b(DataArray::create(pointDataArray(*m_file, 1), 1));
    std::unique_ptr<DataArray> c(DataArray::create(pointDataArray(*m_file, 2), 1));
    ASSERT_TRUE(a->read() && b->read() && c->read());
    bool ok = false;
    EXPECT_EQ(a->itemToUInt(0, &ok), 200u);
    // 4294967297 is 2^32 + 1; `itemToInt` yields 1, the low 32 bits, and still reports success.
    EXPECT_EQ(b->itemToInt(0, &ok), 1);
    EXPECT_TRUE(ok);
    // A `Float32` item is refused by `itemToInt` (`ok` becomes `false`), while `itemToDouble`
    // still gives its value.
    c->itemToInt(0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(c->itemToDouble(0), 2.5);
}

TEST_F(VtkXml, RawArraysReadInSlicesAsAWholeRead)
{
    // More than one slice of 1 MiB, the last one partial, in either byte order.
    std::vector<std::int64_t> ints(300001);
    for (std::size_t i = 0; i < ints.size(); ++i)
        ints[i] = static_cast<std::int64_t>(i * 7 % 1000003) | (std::int64_t(i % 5) << 40);
    std::vector<float> floats(400003);
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i] = 0.5f * static_cast<float>(i) - 3.f;
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        // 300001 eight-byte items are just over 2 MiB and 400003 floats are just over 1.5 MiB.
        // With 1 MiB slices, both arrays end in a partial slice.
        const std::string first = rawUncompressed(bytesOf(ints, big), 8, big);
        const std::string second = rawUncompressed(bytesOf(floats, big), 8, big);
        std::string pd = "<DataArray type='Int64' Name='a' format='appended' offset='0'/>\n"
                         "<DataArray type='Float32' Name='b' format='appended' offset='" +
                         std::to_string(first.size()) + "'/>\n";
        std::string root = std::string("header_type='UInt64' byte_order='") + (big ? "BigEndian" : "LittleEndian") + "'";
        m_file = parse(vtuFile(root, 4, 1, hexPoints(), hexCells(), pd, "",
                               "<AppendedData encoding='raw'>_" + first + second + "</AppendedData>\n"));
        ASSERT_NE(m_file->rootElement(), nullptr);
        std::unique_ptr<DataArray> whole(DataArray::create(pointDataArray(*m_file, 0), ints.size()));
        ASSERT_TRUE(whole && whole->read());
        std::vector<std::uint32_t> expected(ints.size()), sliced(ints.size());
        // The reference comes from a full `read` followed by a conversion. It is compared with
        // `readUInts`, which reads slice by slice without keeping the whole array.
        ASSERT_TRUE(whole->toUInts(expected.data()));
        bool converted = false;
        std::unique_ptr<DataArray> a(DataArray::create(pointDataArray(*m_file, 0), ints.size()));
        ASSERT_TRUE(a && a->readUInts(sliced.data(), converted));
        EXPECT_EQ(sliced, expected);
        // Item 300000 has `i % 5 == 0`, so its upper bits are zero and the expected value is
        // exactly 300000 * 7 % 1000003.
        EXPECT_EQ(sliced[300000], static_cast<std::uint32_t>(300000 * 7 % 1000003));
        std::vector<double> wholeDoubles(floats.size()), slicedDoubles(floats.size());
        std::unique_ptr<DataArray> b(DataArray::create(pointDataArray(*m_file, 1), floats.size()));
        ASSERT_TRUE(b && b->read());
        b->toDoubles(wholeDoubles.data());
        ASSERT_TRUE(b->readDoubles(slicedDoubles.data()));
        EXPECT_EQ(slicedDoubles, wholeDoubles);
        EXPECT_EQ(slicedDoubles.back(), 0.5 * 400002 - 3.0);
        // Floating-point items are no node numbers; a count the header does not hold fails.
        std::unique_ptr<DataArray> c(DataArray::create(pointDataArray(*m_file, 1), floats.size()));
        // `readUInts` refuses `Float32` data and leaves `converted` false.
        EXPECT_FALSE(c->readUInts(sliced.data(), converted));
        EXPECT_FALSE(converted);
        std::unique_ptr<DataArray> d(DataArray::create(pointDataArray(*m_file, 1), floats.size() + 1));
        // One item more than the header's byte count holds makes `readDoubles` fail.
        EXPECT_FALSE(d->readDoubles(slicedDoubles.data()));
    }
    // A header that promises more bytes than the file holds.
    std::string cut = rawUncompressed(bytesOf(floats), 8, false).substr(0, 4000);
    m_file = parse(vtuFile("header_type='UInt64'", 4, 1, hexPoints(), hexCells(),
                           "<DataArray type='Float32' Name='b' format='appended' offset='0'/>\n", "",
                           "<AppendedData encoding='raw'>_" + cut + "</AppendedData>\n"));
    std::vector<double> out(floats.size());
    std::unique_ptr<DataArray> e(DataArray::create(pointDataArray(*m_file, 0), floats.size()));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->readDoubles(out.data()));
}

} // namespace vtk_xml_file_test
