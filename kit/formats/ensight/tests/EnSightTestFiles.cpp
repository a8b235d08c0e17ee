/*
 * Builds EnSight test inputs byte by byte in each of the six encodings and drives the EnSight
 * library through a gtest fixture. A DataFile only appends to `bytes`, so its calls must come in
 * file order; binary values go through Word/FloatWord with optional byte reversal, and Fortran
 * payloads are wrapped in length markers. Geometry adds the header and the part, coordinate and
 * section layouts, which differ between Gold and EnSight 6. SetUp creates a per-test folder, the
 * library and the data function object it is installed in. Tests write files there, open or read a
 * case, then query datasets, attributes and the connect model through the data function; TearDown
 * frees them in reverse order.
 */
#include "kit/formats/ensight/tests/EnSightTestFiles.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"

namespace enstest {

int FormatOf(Encoding e)
{
    // Both C binary byte orders map to one format code, as do both Fortran orders; every other
    // encoding is ASCII.
    switch (e) {
    case Encoding::CBinary:
    case Encoding::CBinarySwapped:
        return VDM_ENSIGHTSTREAM_CBINARY;
    case Encoding::Fortran:
    case Encoding::FortranSwapped:
        return VDM_ENSIGHTSTREAM_FORTRAN;
    default:
        return VDM_ENSIGHTSTREAM_ASCII;
    }
}

int SwapOf(Encoding e)
{
    // Both C binary variants give -1, matching the header's rule that C binary leaves the order to
    // the data; only FortranSwapped gives 1, and unswapped Fortran and ASCII give 0.
    switch (e) {
    case Encoding::CBinary:
    case Encoding::CBinarySwapped:
        return -1;
    case Encoding::FortranSwapped:
        return 1;
    default:
        return 0;
    }
}

bool IsAscii(Encoding e)
{
    return e == Encoding::AsciiGold || e == Encoding::Ascii6;
}

const char* NameOf(Encoding e)
{
    static const char* const names[] = {"C binary", "C binary swapped", "Fortran", "Fortran swapped", "ASCII Gold",
                                        "ASCII 6"};
    // The array order must follow the enum's declaration order, since the enum value is used
    // directly as the index.
    return names[static_cast<int>(e)];
}

std::string Word(std::int32_t v, bool swap)
{
    std::string w(4, '\0');
    // Copies v in host byte order; a swap reverses all four bytes, so 80 on a little-endian host
    // gives 50 00 00 00, or 00 00 00 50 when swapped.
    std::memcpy(&w[0], &v, 4);
    if (swap)
        std::swap(w[0], w[3]), std::swap(w[1], w[2]);
    return w;
}

std::string FloatWord(float v, bool swap)
{
    std::int32_t bits;
    // memcpy moves the float's bit pattern into an integer without converting its value, so the
    // byte swap applies to the float's own bytes.
    std::memcpy(&bits, &v, 4);
    return Word(bits, swap);
}

namespace {

bool Swapped(Encoding e)
{
    return e == Encoding::CBinarySwapped || e == Encoding::FortranSwapped;
}

bool Fortran(Encoding e)
{
    return e == Encoding::Fortran || e == Encoding::FortranSwapped;
}

} // namespace

void DataFile::text(const std::string& t)
{
    if (IsAscii(e)) {
        bytes += t + "\n";
        return;
    }
    // A binary text is always exactly 80 bytes: longer text is cut and shorter text padded with
    // blanks; in Fortran the record is 88 bytes with the 80-byte markers.
    std::string field = t.substr(0, 80);
    field.resize(80, ' ');
    if (Fortran(e))
        bytes += Word(80, Swapped(e)) + field + Word(80, Swapped(e));
    else
        bytes += field;
}

namespace {

// One value per ASCII line, or the words of one record (C binary: of the block).
template <typename T>
void WriteValues(DataFile& f, const std::vector<T>& values, const char* format, std::string (*word)(T, bool))
{
    // An empty vector writes nothing at all, not even Fortran markers.
    if (values.empty())
        return; // (no empty Fortran record)
    if (IsAscii(f.e)) {
        for (T v : values) {
            char line[32];
            // The format carries the newline, so each value ends its own line; 32 bytes hold any
            // of the formats used here.
            std::snprintf(line, sizeof line, format, v);
            f.bytes += line;
        }
        return;
    }
    std::string payload;
    for (T v : values)
        payload += word(v, Swapped(f.e));
    if (Fortran(f.e)) {
        // Both markers equal the payload's byte count, e.g. three ints give a 12-byte payload,
        // markers of 12 and 20 bytes in all.
        const int n = static_cast<int>(payload.size());
        f.record(payload, n, n);
    } else {
        f.bytes += payload;
    }
}

// Adapts Word to the `std::string (*)(int, bool)` signature WriteValues needs when T is int.
std::string IntWord(int v, bool swap)
{
    return Word(v, swap);
}

} // namespace

void DataFile::ints(const std::vector<int>& values)
{
    // Gold integers are 10 characters wide and EnSight 6 integers 8.
    WriteValues(*this, values, e == Encoding::AsciiGold ? "%10d\n" : "%8d\n", IntWord);
}

void DataFile::floats(const std::vector<float>& values)
{
    WriteValues(*this, values, "%12.5e\n", FloatWord);
}

void DataFile::mixed(int id, float x, float y, float z)
{
    if (IsAscii(e)) {
        char line[64];
        std::snprintf(line, sizeof line, e == Encoding::AsciiGold ? "%10d%12.5e%12.5e%12.5e\n" : "%8d%12.5e%12.5e%12.5e\n",
                      id, x, y, z);
        bytes += line;
        return;
    }
    // Four 4-byte words, id first, hence the 16-byte Fortran markers.
    const std::string payload =
        Word(id, Swapped(e)) + FloatWord(x, Swapped(e)) + FloatWord(y, Swapped(e)) + FloatWord(z, Swapped(e));
    if (Fortran(e))
        record(payload, 16, 16);
    else
        bytes += payload;
}

void DataFile::record(const std::string& payload, int leading, int trailing)
{
    // The markers are written as given, so they need not match the payload size or each other.
    bytes += Word(leading, Swapped(e)) + payload + Word(trailing, Swapped(e));
}

Geometry::Geometry(Encoding encoding, bool goldFile, const char* nodeIds, const char* elemIds)
    : DataFile(encoding), gold(IsAscii(encoding) ? encoding == Encoding::AsciiGold : goldFile)
{
    // Only binary geometry files start with the encoding text.
    if (!IsAscii(e))
        text(Fortran(e) ? "Fortran Binary" : "C Binary");
    text("first description");
    text("second description");
    text(std::string("node id ") + nodeIds);
    text(std::string("element id ") + elemIds);
}

void Geometry::part(int number, const std::string& name)
{
    // Gold writes the part number as its own integer value; EnSight 6 puts it on the text line.
    if (gold) {
        text("part");
        ints({number});
    } else {
        text("part " + std::to_string(number));
    }
    text(name);
}

void Geometry::coordinates(const std::vector<float>& xyz, const std::vector<int>& ids)
{
    // The node count is the number of complete x, y, z triples.
    const int n = static_cast<int>(xyz.size() / 3);
    text("coordinates");
    ints({n});
    // EnSight 6 ASCII with ids writes one mixed line per node, so ids needs at least n entries
    // here.
    if (!gold && !ids.empty() && IsAscii(e)) {
        for (int j = 0; j < n; ++j)
            mixed(ids[j], xyz[3 * j], xyz[3 * j + 1], xyz[3 * j + 2]);
        return;
    }
    if (!ids.empty())
        ints(ids);
    // EnSight 6 without per-node lines writes the coordinates interleaved in one block (one
    // Fortran record).
    if (!gold) {
        floats(xyz);
        return;
    }
    // Gold writes three blocks, one per axis: xyz {1,2,3,4,5,6} gives {1,4}, then {2,5}, then
    // {3,6}, each its own Fortran record.
    for (int c = 0; c < 3; ++c) {
        std::vector<float> block;
        for (int j = 0; j < n; ++j)
            block.push_back(xyz[3 * j + c]);
        floats(block);
    }
}

void Geometry::section(const std::string& line, int count, const std::vector<int>& nodes, const std::vector<int>& ids)
{
    text(line);
    ints({count});
    // Gold files and binary EnSight 6 files write all ids as one block, then all nodes as another.
    if (!ids.empty() && (gold || !IsAscii(e))) {
        ints(ids);
        ints(nodes);
        return;
    }
    if (ids.empty()) {
        ints(nodes);
        return;
    }
    // EnSight 6 text: a line per element, its id first.
    const std::size_t per = nodes.size() / ids.size();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        std::vector<int> row = {ids[k]};
        row.insert(row.end(), nodes.begin() + static_cast<std::ptrdiff_t>(k * per),
                   nodes.begin() + static_cast<std::ptrdiff_t>((k + 1) * per));
        ints(row);
    }
}

std::string CaseText(bool gold, const std::string& model, const std::string& rest)
{
    // For gold and "m.geo" with no rest this gives "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel:
    // m.geo\n"; rest is appended unchanged and must bring its own newlines.
    return std::string("FORMAT\ntype: ensight") + (gold ? " gold" : "") + "\nGEOMETRY\nmodel: " + model + "\n" + rest;
}

std::vector<std::vector<std::string>> TextWords(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    // Every line, even an empty one, adds an entry, so entry k holds the words of line k; treating
    // '\r' as a blank lets CRLF text split like LF text.
    while (std::getline(in, line)) {
        std::vector<std::string> words;
        std::string word;
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty())
            words.push_back(word);
        lines.push_back(words);
    }
    return lines;
}

} // namespace enstest

void EnSightLibFixture::SetUp()
{
    KitTest::SetUp();
    // The folder name combines the suite and test names, so each test gets its own folder.
    m_dir = KitTestDirectory(
        ("ensight_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name())
            .c_str());
    m_lib = vdm_EnSightLibBegin();
    // A failed ASSERT ends SetUp here, so no data function is created.
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    // From here on the fixture's queries go through m_df, which reaches the installed library.
    vdm_EnSightLibDataFun(m_lib, m_df);
}

void EnSightLibFixture::TearDown()
{
    // The data function is ended before the library it refers to.
    vdm_DataFunEnd(m_df);
    vdm_EnSightLibEnd(m_lib);
    KitTest::TearDown();
}

int EnSightLibFixture::openCase(const std::string& text, const std::string& name)
{
    // EXPECT_TRUE only records a failed write, so the open still runs.
    EXPECT_TRUE(write(name, text));
    return openPath(path(name));
}

int EnSightLibFixture::readCase(const std::string& text, const std::string& name)
{
    EXPECT_TRUE(write(name, text));
    const std::string p = path(name);
    // What the open does before the case file, then the case file alone.
    m_lib->openType = VDM_ENSIGHTLIB_TYPE;
    m_lib->errorCode = 0;
    // On success the library gets its definition, the folder as base name, a fresh gprop and the
    // open case file before the case is parsed.
    if (vdm_EnSightLib_InitModel(m_lib, "readCase") == 0) {
        vdm_LibraryDef(m_lib->library, p.c_str(), VDM_ENSIGHTLIB_TYPE);
        m_lib->baseName = vsy_StringDup(m_dir.c_str());
        m_lib->gprop = vis_GPropBegin();
        m_lib->caseFile = vsy_FileOpen(p.c_str(), "rb");
        // After a successful parse the library is kept as it is, so tests can inspect its
        // variable, time set and file set tables.
        if (vdm_EnSightLib_ReadCase(m_lib, p.c_str()) == 0)
            return vdm_DataFunError(m_df);
    }
    // On any failure the library's contents are freed and openType is cleared.
    vdm_EnSightLib_Free(m_lib);
    m_lib->openType = 0;
    return vdm_DataFunError(m_df);
}

int EnSightLibFixture::openPath(const std::string& p)
{
    // The result reported is the data function's error code.
    vdm_DataFunOpen(m_df, 0, p.c_str(), VDM_ENSIGHTLIB_TYPE);
    return vdm_DataFunError(m_df);
}

int EnSightLibFixture::openModel(const enstest::Geometry& g, const std::string& rest, const std::string& geometry)
{
    EXPECT_TRUE(write(geometry, g.bytes));
    // The case's FORMAT line takes its Gold flag from the geometry.
    return openCase(enstest::CaseText(g.gold, geometry, rest));
}

std::vector<std::string> EnSightLibFixture::datasetNames()
{
    std::vector<std::string> names;
    int n = 0;
    vdm_DataFunGetNumDatasets(m_df, &n);
    for (int k = 0; k < n; ++k) {
        char name[VDM_DATASET_NAME] = "";
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        // Only the name is kept; the other outputs of the inquiry are discarded.
        vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
        names.push_back(name);
    }
    return names;
}

int EnSightLibFixture::datasetIndex(const std::string& name)
{
    const std::vector<std::string> names = datasetNames();
    // The first matching name wins; -1 when no dataset has the name.
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name)
            return static_cast<int>(k);
    return -1;
}

namespace {

template <typename T> std::vector<T> ReadValues(vdm_DataFun* df, int index)
{
    // An unknown dataset (index -1) gives an empty vector without any library call.
    if (index < 0)
        return {};
    char name[VDM_DATASET_NAME] = "";
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(df, index, name, &length, &rows, &columns, &type);
    // Complex pairs (types 6 and 7) hold two values each.
    std::vector<T> values(static_cast<std::size_t>(length * (type == 6 ? 2 : 1)) + 1);
    vdm_DataFunReadDataset(df, index, values.data());
    values.pop_back();
    return values;
}

} // namespace

std::vector<float> EnSightLibFixture::readFloats(const std::string& name)
{
    return ReadValues<float>(m_df, datasetIndex(name));
}

std::vector<int> EnSightLibFixture::readInts(const std::string& name)
{
    return ReadValues<int>(m_df, datasetIndex(name));
}

bool EnSightLibFixture::floatAttribute(const std::string& dataset, const char* attribute, float* value)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    vdm_Dataset* ds = nullptr;
    const int index = datasetIndex(dataset);
    // A missing dataset returns false and leaves *value unchanged.
    if (index < 0)
        return false;
    vdm_LibraryGetDataset(library, index, &ds);
    vdm_Attribute* a = KitTestAttribute(ds, attribute);
    if (!a)
        return false;
    vdm_AttributeGetValue(a, value);
    return true;
}

std::string EnSightLibFixture::textAttribute(const std::string& dataset, const char* attribute)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    vdm_Dataset* ds = nullptr;
    const int index = datasetIndex(dataset);
    if (index < 0)
        return "(none)";
    vdm_LibraryGetDataset(library, index, &ds);
    vdm_Attribute* a = KitTestAttribute(ds, attribute);
    if (!a)
        return "(none)";
    char name[VDM_ATTRIBUTE_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(a, name, &length, &type);
    // The buffer is zero-filled with one byte beyond the length; returning c_str() keeps the text
    // only up to its first NUL.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    vdm_AttributeGetValue(a, &text[0]);
    return text.c_str();
}

std::vector<int> EnSightLibFixture::elemNodes(int element)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    int n = 0;
    vis_ConnectNumElemNode(c, element, &n);
    // A zero or negative count gives an empty vector and skips the node query.
    std::vector<int> nodes(static_cast<std::size_t>(n > 0 ? n : 0));
    if (n > 0)
        vis_ConnectElemNode(c, element, &n, nodes.data());
    return nodes;
}

std::vector<int> EnSightLibFixture::topology(int element)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    // Entries left at -9 show which outputs the call did not set.
    std::vector<int> t(4, -9);
    vis_ConnectTopology(c, element, &t[0], &t[1], &t[2], &t[3]);
    return t;
}

int EnSightLibFixture::elemAssoc(int type, int element)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    int v = 0;
    // Queries exactly one element (count 1) and returns its single value.
    vis_ConnectElemAssoc(c, type, 1, &element, &v);
    return v;
}

int EnSightLibFixture::nodeAssoc(int type, int node)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    int v = 0;
    vis_ConnectNodeAssoc(c, type, 1, &node, &v);
    return v;
}

std::vector<float> EnSightLibFixture::coords(int node)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    std::vector<float> x(3, 0.f);
    vis_ConnectCoords(c, 1, &node, x.data());
    return x;
}

std::string EnSightLibFixture::partName(int part)
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    char name[256] = "";
    vis_ConnectPartName(c, part, name);
    return name;
}

std::string EnSightLibFixture::typeName(int element)
{
    std::string name;
    for (int type : {31, 32}) {
        // Association 31 gives the first four characters and 32 the next four, each taken from the
        // low byte upward.
        unsigned int w = static_cast<unsigned int>(elemAssoc(type, element));
        for (int k = 0; k < 4; ++k, w >>= 8)
            name += static_cast<char>(w & 0xff);
    }
    return name;
}

vdm_EnSightVar* EnSightLibFixture::variable(int number)
{
    void* value = nullptr;
    // Without a variable table the result is null and no lookup is made.
    if (m_lib->variables)
        vsy_HashTableLookup(m_lib->variables, number, &value);
    return static_cast<vdm_EnSightVar*>(value);
}

vdm_EnSightTimeSet* EnSightLibFixture::timeSet(int number)
{
    void* value = nullptr;
    // Without a time set table the result is null and no lookup is made.
    if (m_lib->timeSets)
        vsy_HashTableLookup(m_lib->timeSets, number, &value);
    return static_cast<vdm_EnSightTimeSet*>(value);
}

vdm_EnSightFileSet* EnSightLibFixture::fileSet(int number)
{
    void* value = nullptr;
    // Without a file set table the result is null and no lookup is made.
    if (m_lib->fileSets)
        vsy_HashTableLookup(m_lib->fileSets, number, &value);
    return static_cast<vdm_EnSightFileSet*>(value);
}

int EnSightLibFixture::count(vsy_HashTable* table)
{
    int n = 0;
    // A null table counts as 0.
    if (table)
        vsy_HashTableCount(table, &n);
    return n;
}
