/*
 * Builds I-DEAS universal file fixtures in text and binary form, and wraps the SDRC library reader
 * in a gtest fixture. Text appends each dataset between "    -1" lines and fills them with
 * fixed-width fields from I10, E25 and E13. Binary collects one record's words in record;
 * dataset() then writes a -1 mark, the record's 64-bit byte count and the dataset number ahead of
 * those words, all after a "BUN " header. MainText and MainBinary write the same model from the
 * shared MainNodes, MainElements and kRotation. IdeasLibFixture writes such bytes to a file, opens
 * it through the data function bound in SetUp, and queries counts, connectivity, groups, datasets
 * and attributes.
 */
#include "kit/formats/ideas/tests/IdeasTestFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"

namespace unvtest {

namespace {

// The values, each printed with the format.
template <typename T>
std::string Fields(const char* format, const std::vector<T>& values)
{
    std::string out;
    // Each formatted value must fit in 48 characters, because snprintf truncates longer output to
    // the buffer.
    char field[48];
    for (T v : values) {
        std::snprintf(field, sizeof field, format, v);
        out += field;
    }
    return out;
}

} // namespace

std::string I10(const std::vector<int>& values)
{
    // Each integer is right-aligned in ten columns, so {1, 0, 2} gives three ten-character fields
    // with no separators.
    return Fields("%10d", values);
}

std::string E25(const std::vector<double>& values, bool fortran)
{
    // Sixteen digits after the point in 25 columns: 1000 becomes "1.0000000000000000E+03" padded
    // on the left with three spaces.
    std::string out = Fields("%25.16E", values);
    // Every 'E' is replaced, which touches only the exponent letter because the other characters
    // are digits, signs, spaces and the point.
    if (fortran)
        std::replace(out.begin(), out.end(), 'E', 'D');
    return out;
}

std::string E13(const std::vector<double>& values)
{
    // Five digits in 13 columns: 1.0 prints as "1.00000E+00" with two leading spaces.
    return Fields("%13.5E", values);
}

std::vector<std::string> ResultHeader::lines2414() const
{
    // Label, name and location each take their own line, ahead of the id lines.
    std::vector<std::string> lines = {I10({label}), name, I10({location})};
    lines.insert(lines.end(), id.begin(), id.end());
    lines.push_back(I10({modeltype, analysis, characteristic, type, datatype, values}));
    // ints needs at least eight values and reals at least six: the first line of each takes a
    // fixed slice, and the second line takes whatever remains.
    lines.push_back(I10(std::vector<int>(ints.begin(), ints.begin() + 8)));
    lines.push_back(I10(std::vector<int>(ints.begin() + 8, ints.end())));
    lines.push_back(E13(std::vector<double>(reals.begin(), reals.begin() + 6)));
    lines.push_back(E13(std::vector<double>(reals.begin() + 6, reals.end())));
    return lines;
}

std::vector<std::string> ResultHeader::lines55() const
{
    std::vector<std::string> lines(id.begin(), id.end());
    lines.push_back(I10({modeltype, analysis, characteristic, type, datatype, values}));
    // The counts nint and nreal lead the first six ints on one line, giving eight fields, so ints
    // needs at least six values.
    lines.push_back(I10({nint, nreal}) + I10(std::vector<int>(ints.begin(), ints.begin() + 6)));
    // The second ints line appears only when nint exceeds six, yet it holds every element of ints
    // past the sixth, whatever nint is.
    if (nint > 6)
        lines.push_back(I10(std::vector<int>(ints.begin() + 6, ints.end())));
    lines.push_back(E13(std::vector<double>(reals.begin(), reals.begin() + 6)));
    // A second reals line needs nreal of at least seven and holds every element of reals past the
    // sixth.
    if (nreal >= 7)
        lines.push_back(E13(std::vector<double>(reals.begin() + 6, reals.end())));
    return lines;
}

void ResultHeader::binary2414(Binary& b) const
{
    b.I({label});
    b.T(name, 80);
    b.I({location});
    for (const std::string& line : id)
        b.T(line, 80);
    b.I({modeltype, analysis, characteristic, type, datatype, values});
    // All of ints goes out here as plain words, with no split into lines.
    b.I(ints);
    // Each real is narrowed to float and its four bytes are written as one integer word, so byte
    // swapping reverses them like any other word.
    for (double r : reals) {
        const float f = static_cast<float>(r);
        int word = 0;
        std::memcpy(&word, &f, 4);
        b.I({word});
    }
}

void Text::begin(int number)
{
    char head[32];
    // The dataset number is right-aligned in six columns: begin(2411) writes the line "    -1" and
    // then the line "  2411".
    std::snprintf(head, sizeof head, "%6d", number);
    text += "    -1\n";
    text += head;
    text += "\n";
}

void Text::line(const std::string& l)
{
    text += l;
    text += "\n";
}

void Text::end()
{
    // Closes the dataset opened by begin, so every begin needs a matching end.
    text += "    -1\n";
}

void Text::dataset(int number, const std::vector<std::string>& lines)
{
    begin(number);
    for (const std::string& l : lines)
        line(l);
    end();
}

namespace {

// Appends n bytes as they lie in memory or, with swap, in reverse order: a little-endian int 1,
// stored as 01 00 00 00, goes out as 00 00 00 01.
void Append(std::string& out, const void* data, std::size_t n, bool swap)
{
    const char* p = static_cast<const char*>(data);
    if (!swap) {
        out.append(p, n);
        return;
    }
    for (std::size_t k = n; k-- > 0;)
        out.push_back(p[k]);
}

} // namespace

Binary::Binary(bool swapped) : swap(swapped), bytes("BUN ")
{
    // After the four header characters come three words, 1, 0 and 0, each swapped when requested.
    for (int v : {1, 0, 0})
        Append(bytes, &v, 4, swap);
}

void Binary::I(const std::vector<int>& values)
{
    // Words collect in record and reach bytes only when dataset() is called.
    for (int v : values)
        Append(record, &v, 4, swap);
}

void Binary::D(const std::vector<double>& values)
{
    for (double v : values)
        Append(record, &v, 8, swap);
}

void Binary::T(const std::string& text, int n)
{
    // Text takes 2*n bytes padded with spaces, and at most n characters are copied: T("Unknown",
    // 10) gives 7 characters and 13 spaces, never byte-swapped.
    std::string words(static_cast<std::size_t>(2 * n), ' ');
    std::memcpy(&words[0], text.data(), std::min(text.size(), static_cast<std::size_t>(n)));
    record += words;
}

void Binary::dataset(int number)
{
    const int mark = -1;
    // The count covers only the record's bytes and not the 16 header bytes written below it.
    const std::int64_t count = static_cast<std::int64_t>(record.size());
    Append(bytes, &mark, 4, swap);
    Append(bytes, &count, 8, swap);
    Append(bytes, &number, 4, swap);
    bytes += record;
    // Clearing record lets the next dataset's words start from empty.
    record.clear();
}

// ---------------------------------------------------------------- the main fixture

namespace {

struct Node
{
    // A label and its coordinates, written to dataset 2411 in both forms.
    int label;
    double x, y, z;
};

// Hexahedron nodes 101..108 (unit cube), the parabolic tetrahedron's 201..210 and the
// beam's 301.
std::vector<Node> MainNodes()
{
    std::vector<Node> nodes;
    const double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int k = 0; k < 8; ++k)
        nodes.push_back({101 + k, cube[k][0], cube[k][1], cube[k][2]});
    // Corners in the kit's order, inverted (the second and third swapped), then the
    // midsides 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
    const double c[4][3] = {{3, 0, 0}, {3, 1, 0}, {4, 0, 0}, {3, 0, 1}};
    const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int k = 0; k < 4; ++k)
        nodes.push_back({201 + k, c[k][0], c[k][1], c[k][2]});
    for (int k = 0; k < 6; ++k) {
        // Each midside is the mean of its two corners: node 205 lies between corners 201 and 202
        // at (3, 0.5, 0).
        const double* a = c[edges[k][0]];
        const double* b = c[edges[k][1]];
        nodes.push_back({205 + k, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
    }
    // The beam's single node lies apart from both solids.
    nodes.push_back({301, 5, 5, 5});
    return nodes;
}

struct Element
{
    // Header fields written on the element's first line, followed by its node count.
    int label, descriptor, property, material, color;
    std::vector<int> beam; // orientation, fore-end, aft-end
    // The element's node labels in I-DEAS order, which the text form splits eight to a line.
    std::vector<int> nodes;
};

std::vector<Element> MainElements()
{
    // Element 2's nodes are converted from the kit's order by UnvOrder. Only the beam carries a
    // beam line, and the last element has label 0 and three nodes.
    return {
        {1, 115, 3, 4, 7, {}, {101, 102, 103, 104, 105, 106, 107, 108}},
        {2, 118, 3, -2, 8, {}, UnvOrder(4, 1, {201, 202, 203, 204, 205, 206, 207, 208, 209, 210})},
        {3, 21, 5, 1, 2, {0, 9, 10}, {301, 0}},
        {0, 91, 6, 1, 3, {}, {101, 102, 103}},
    };
}

// A row-major 3x3 matrix for the "Turned" system: text writes one row per line, and binary writes
// all nine doubles in one call.
const double kRotation[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

} // namespace

std::string MainText()
{
    Text t;
    t.dataset(151, {"Fixture model", "A test of the scan", "Creator", "Unknown   Unknown            0         0",
                    "Unknown", "Writer 1.0", " 24-Feb-23  22:10:15  453"});
    // The units line holds the code and name followed by a field with value 2, then three scale
    // factors and a temperature offset, all with D exponents.
    t.dataset(164, {"         5mm (milli-newton)            2", E25({1000, 1000, 1}, true), E25({273.15}, true)});
    t.begin(2420);
    t.line(I10({1}));
    t.line("Part");
    t.line(I10({1, 0, 2}));
    t.line("Global");
    // The Global system's three rows and its zero origin use E exponents, while Turned's below use
    // D, so the reader has to accept both.
    t.line(E25({1, 0, 0}));
    t.line(E25({0, 1, 0}));
    t.line(E25({0, 0, 1}));
    t.line(E25({0, 0, 0}));
    t.line(I10({2, 1, 2}));
    t.line("Turned");
    for (int r = 0; r < 3; ++r)
        t.line(E25({kRotation[3 * r], kRotation[3 * r + 1], kRotation[3 * r + 2]}, true));
    t.line(E25({1, 2, 3}, true));
    t.end();
    t.begin(2411);
    for (const Node& n : MainNodes()) {
        // Each node line carries the label and then 1, 2 and 11, followed by a line with its
        // coordinates.
        t.line(I10({n.label, 1, 2, 11}));
        t.line(E25({n.x, n.y, n.z}, true));
    }
    t.end();
    t.begin(2412);
    for (const Element& e : MainElements()) {
        t.line(I10({e.label, e.descriptor, e.property, e.material, e.color, static_cast<int>(e.nodes.size())}));
        if (!e.beam.empty())
            t.line(I10(e.beam));
        // Nodes are written eight to a line: the hexahedron's eight fill one line, and the
        // tetrahedron's ten take lines of eight and two.
        for (std::size_t k = 0; k < e.nodes.size(); k += 8)
            t.line(I10(std::vector<int>(e.nodes.begin() + static_cast<long>(k),
                                        e.nodes.begin() + static_cast<long>(std::min(k + 8, e.nodes.size())))));
    }
    t.end();
    t.begin(2467);
    // The header's last field gives the number of four-field members that follow, two to a line:
    // three for "Both" and two for "Nodes".
    t.line(I10({1, 0, 0, 0, 0, 0, 0, 3}));
    t.line("Both");
    t.line(I10({8, 1, 0, 0, 7, 101, 0, 0}));
    t.line(I10({8, 4, 0, 0}));
    t.line(I10({2, 0, 0, 0, 0, 0, 0, 2}));
    t.line("Nodes");
    t.line(I10({7, 102, 0, 0, 7, 999, 0, 0}));
    t.end();
    // A result ends the model (one without records defines no dataset); after the model
    // header 2400 nothing is read.
    t.dataset(2414, ResultHeader().lines2414());
    t.dataset(2400, {I10({1})});
    // A second node dataset follows the model header.
    t.dataset(2411, {I10({1, 1, 1, 1}), E25({0, 0, 0})});
    return t.text;
}

std::string MainBinary(bool swap)
{
    Binary b(swap);
    b.T("Database", 80);
    b.T("Fixture model", 80);
    b.T("A test of the scan", 80);
    // Fields 10 wide here take 20 bytes each, since T doubles the width.
    b.T("Unknown", 10);
    b.T("Unknown", 10);
    b.I({0, 0, 0});
    b.T("Unknown", 10);
    b.T("Unknown", 10);
    b.T("Writer 1.0", 80);
    b.T("24-Feb-23", 10);
    b.T("22:10:15", 10);
    b.I({453, 7, 0, 0, 0});
    b.I({0});
    b.dataset(151);
    b.I({5});
    // The units name is 20 wide, and the four doubles below match the text form's scale factors
    // and offset.
    b.T("mm (milli-newton)", 20);
    b.I({2});
    b.D({1000, 1000, 1, 273.15});
    b.I({0});
    b.dataset(164);
    b.I({1});
    b.T("Part", 80);
    b.I({1, 0, 2});
    b.T("Global", 80);
    // Global's three rows and origin go out as twelve doubles in a single run.
    b.D({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    b.I({2, 1, 2});
    b.T("Turned", 80);
    b.D(std::vector<double>(kRotation, kRotation + 9));
    b.D({1, 2, 3});
    // Each binary record list ends with a -1 word before dataset() frames it.
    b.I({-1});
    b.dataset(2420);
    for (const Node& n : MainNodes()) {
        b.I({n.label, 1, 2, 11});
        b.D({n.x, n.y, n.z});
    }
    b.I({-1});
    b.dataset(2411);
    for (const Element& e : MainElements()) {
        b.I({e.label, e.descriptor, e.property, e.material, e.color, static_cast<int>(e.nodes.size())});
        if (!e.beam.empty())
            b.I(e.beam);
        // All of an element's nodes go in one call, because the binary form has no eight-per-line
        // split.
        b.I(e.nodes);
    }
    b.I({-1});
    b.dataset(2412);
    b.I({1, 0, 0, 0, 0, 0, 0, 3});
    b.T("Both", 40);
    // Both of the "Both" group's member lines from the text form are written as one run of twelve
    // words.
    b.I({8, 1, 0, 0, 7, 101, 0, 0, 8, 4, 0, 0});
    b.I({2, 0, 0, 0, 0, 0, 0, 2});
    b.T("Nodes", 40);
    b.I({7, 102, 0, 0, 7, 999, 0, 0});
    b.I({-1});
    b.dataset(2467);
    // The result header record is the same default ResultHeader that the text form writes as
    // dataset 2414.
    ResultHeader().binary2414(b);
    b.I({-1});
    b.dataset(2414);
    b.I({1});
    b.dataset(2400);
    b.I({1, 1, 1, 1});
    b.D({0, 0, 0});
    b.I({-1});
    b.dataset(2411);
    return b.bytes;
}

std::vector<int> UnvOrder(int shape, int variant, const std::vector<int>& kitNodes)
{
    // Builds a connectivity map for the SDRC format and applies it inversely to turn the kit's
    // node order into the file's order. The output has the input's size, and the map is freed
    // before returning.
    vdm_ConnMap* map = vdm_ConnMapBegin();
    vdm_ConnMapSetFormat(map, VDM_SDRCLIB_TYPE);
    std::vector<int> out(kitNodes.size());
    vdm_ConnMapApplyInverse(map, static_cast<int>(kitNodes.size()), shape, variant, kitNodes.data(), out.data());
    vsy_FreeObject(map);
    return out;
}

} // namespace unvtest

// ---------------------------------------------------------------- the fixture

void IdeasLibFixture::SetUp()
{
    KitTest::SetUp();
    // Each test gets its own directory, named "ideas_" followed by the test's name.
    m_dir = KitTestDirectory(
        (std::string("ideas_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_lib = vdm_SDRCLibBegin();
    // If the library cannot be created, ASSERT_NE ends SetUp here, before the data function is
    // created or bound.
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    vdm_SDRCLibDataFun(m_lib, m_df);
}

void IdeasLibFixture::TearDown()
{
    // The data function is ended before the library, the reverse of the order in which they were
    // made.
    vdm_DataFunEnd(m_df);
    vdm_SDRCLibEnd(m_lib);
    KitTest::TearDown();
}

int IdeasLibFixture::open(const std::string& bytes, const std::string& name)
{
    const std::string path = m_dir + "/" + name;
    // A failed write is reported but does not stop the open from being tried.
    EXPECT_TRUE(KitTestWriteFile(path, bytes));
    return openPath(path);
}

int IdeasLibFixture::openPath(const std::string& path)
{
    // A nonzero opentype means a file is still open, so it is closed first, and the error from
    // that close is fetched and dropped.
    if (m_lib->opentype != 0) {
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
    }
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
    // Returns the error code of this open, where 0 stands for success in the checks below.
    return vdm_DataFunError(m_df);
}

int IdeasLibFixture::entities(int type)
{
    // -7 comes back unchanged if the call never writes n.
    int n = -7;
    vdm_DataFunGetNumEntities(m_df, type, &n);
    return n;
}

vis_Connect* IdeasLibFixture::connect()
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    return c;
}

int IdeasLibFixture::numDatasets()
{
    int n = 0;
    vdm_DataFunGetNumDatasets(m_df, &n);
    return n;
}

int IdeasLibFixture::datasetIndex(const std::string& wanted)
{
    // The scan matches exact names and asks for the dataset count again on each pass. It returns
    // -1 when no name matches.
    for (int i = 0; i < numDatasets(); ++i) {
        char name[256] = {};
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
        if (wanted == name)
            return i;
    }
    return -1;
}

std::int64_t IdeasLibFixture::datasetLength(const std::string& wanted)
{
    const int i = datasetIndex(wanted);
    // -1 when the dataset is not found.
    if (i < 0)
        return -1;
    char name[256] = {};
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
    return length;
}

std::vector<int> IdeasLibFixture::elemNodes(int e)
{
    int n = 0;
    // The buffer has room for 64 node labels, and n tells how many the call filled.
    int nodes[64] = {};
    vis_ConnectElemNode(connect(), e, &n, nodes);
    return std::vector<int>(nodes, nodes + n);
}

std::vector<int> IdeasLibFixture::topology(int e)
{
    // The -9 values remain when the call writes nothing.
    int shape = -9, maxi = -9, maxj = -9, maxk = -9;
    vis_ConnectTopology(connect(), e, &shape, &maxi, &maxj, &maxk);
    return {shape, maxi, maxj, maxk};
}

int IdeasLibFixture::elemAssoc(int type, int e)
{
    int v = -99;
    // Looks up one element; -99 remains if no value is written.
    vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
    return v;
}

int IdeasLibFixture::nodeAssoc(int type, int n)
{
    int v = -99;
    vis_ConnectNodeAssoc(connect(), type, 1, &n, &v);
    return v;
}

std::vector<int> IdeasLibFixture::group(bool elements, int number)
{
    void* p = nullptr;
    // Groups are found by number in the element table or in the node table. An unknown number
    // returns an empty list.
    vsy_HashTableLookup(elements ? m_lib->elemgroups : m_lib->nodegroups, number, &p);
    std::vector<int> out;
    if (!p)
        return out;
    auto* s = static_cast<vis_IdTran*>(p);
    int last = 0;
    vis_IdTranCount(s, 0, &last);
    // Ids are read by 1-based index up to the count the call reports.
    for (int k = 1; k <= last; ++k) {
        int id = 0;
        vis_IdTranGetId(s, k, &id);
        out.push_back(id);
    }
    return out;
}

void IdeasLibFixture::expectLoadedModel(int elemsets)
{
    // Loads the model through the fixture's data function, expects no report, and compares the
    // number of element sets with elemsets, counting 0 when there is no table.
    vis_Model* model = KitTestLoadModel(m_df, connect());
    expectNoReport();
    vsy_HashTable* sets = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &sets);
    int count = 0;
    if (sets)
        vsy_HashTableCount(sets, &count);
    EXPECT_EQ(count, elemsets);
    KitTestEndModel(model);
}

namespace {

vdm_Attribute* Attribute(vdm_SDRCLib* lib, int index, const char* name)
{
    vdm_Dataset* ds = nullptr;
    // A negative index leaves ds null for KitTestAttribute.
    if (index >= 0)
        vdm_LibraryGetDataset(lib->library, index, &ds);
    return KitTestAttribute(ds, name);
}

} // namespace

std::vector<std::string> IdeasLibFixture::results()
{
    std::vector<std::string> out;
    for (int i = 0; i < numDatasets(); ++i) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(m_lib->library, i, &ds);
        void* loc = nullptr;
        vdm_DatasetGetUserPtr(ds, &loc);
        char name[256] = "";
        vdm_DatasetGetName(ds, name);
        // Lists the datasets that carry a location pointer, skipping any whose kind is a colormap.
        if (loc && static_cast<vdm_SDRCLoc*>(loc)->kind != VDM_SDRCLIB_READ_COLORMAP)
            out.push_back(name);
    }
    return out;
}

int IdeasLibFixture::dataType(const std::string& name)
{
    char n[256];
    std::int64_t length = 0;
    // type stays -1 when nothing is written. datasetIndex gives -1 for an unknown name, and that
    // -1 is passed on as it is.
    int rows = 0, columns = 0, type = -1;
    vdm_DataFunInqDataset(m_df, datasetIndex(name), n, &length, &rows, &columns, &type);
    return type;
}

std::vector<float> IdeasLibFixture::floats(const std::string& name)
{
    const int index = datasetIndex(name);
    EXPECT_GE(index, 0) << name;
    if (index < 0)
        return {};
    // Complex data holds two floats per entry: a complex dataset of length 3 is read into 6 floats
    // plus the guard.
    const std::int64_t length = datasetLength(name) * (dataType(name) == SYS_COMPLEX ? 2 : 1);
    // A guard value after the dataset's length must stay as it was.
    const float guard = 1234.5f;
    std::vector<float> out(static_cast<std::size_t>(length) + 1, guard);
    vdm_DataFunReadDataset(m_df, index, out.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
    EXPECT_EQ(out.back(), guard) << name << ": written beyond its length";
    out.pop_back();
    return out;
}

std::string IdeasLibFixture::text(const std::string& name, const char* attribute)
{
    vdm_Attribute* a = Attribute(m_lib, datasetIndex(name), attribute);
    char value[VDM_ATTRIBUTE_VALUE] = "";
    if (a)
        vdm_AttributeString(a, value);
    return a ? value : "(none)";
}

float IdeasLibFixture::real(const std::string& name, const char* attribute)
{
    vdm_Attribute* a = Attribute(m_lib, datasetIndex(name), attribute);
    // NaN is returned when the attribute is absent, and only the first of up to eight values is
    // returned.
    float values[8] = {std::nanf("")};
    if (a)
        vdm_AttributeFloat(a, values);
    return values[0];
}

int IdeasLibFixture::node(int label)
{
    int index = 0;
    // Converts a node label to its index through the library's node id table. The result is 0 if
    // the call leaves index unset.
    vis_IdTranIndex(m_lib->nodeids, label, &index);
    return index;
}
