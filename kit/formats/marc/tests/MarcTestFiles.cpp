/*
 * Builds synthetic Marc post files in memory for tests, and provides a fixture that opens them
 * through the Marc library. A Post collects records, each a list of typed items: integers, floats,
 * fixed-width text or a block header. bytes() turns them into formatted text lines, into binary
 * words wrapped in length markers, or into bare binary words, with optional byte swapping. Helpers
 * such as ModelHeader, ResultModel, Increment, ElemResults and NodalResults append the blocks of a
 * job in order, and MainJob, SplitJob and ResultJob assemble whole jobs. MarcLibFixture creates
 * the library and data function in SetUp, releases them in TearDown, and reads back entities,
 * connectivity and coordinates for assertions.
 */
#include "kit/formats/marc/tests/MarcTestFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"

namespace marctest {

namespace {

// Formatted output starts a new line after this many numeric fields; text fields do not count
// toward it.
const int kNumbersPerLine = 6;

std::string Word(std::uint32_t value, bool swapped)
{
    unsigned char b[4];
    // Takes the value's native byte order; swapped reverses the four bytes so tests can write
    // files of the opposite endianness.
    std::memcpy(b, &value, 4);
    if (swapped)
        std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    return std::string(reinterpret_cast<const char*>(b), 4);
}

std::string CharWord(char c)
{
    // In binary form each character fills a whole 4-byte word: the character followed by three
    // spaces.
    return std::string(1, c) + "   ";
}

std::string Padded(const std::string& text, int n)
{
    // Cuts to n characters, then pads with spaces, so the result is always exactly n long; ("TOP",
    // 5) gives "TOP  ".
    std::string out = text.substr(0, static_cast<std::size_t>(n));
    out.resize(static_cast<std::size_t>(n), ' ');
    return out;
}

} // namespace

void Post::block(int number, const std::string& title)
{
    // A header is kind 3 and sits alone in its record; bytes() recognises a one-item record of
    // that kind as a block marker.
    Item header{3, number, 0.0f, title};
    records.push_back({header});
}

void Post::ints(const std::vector<int>& values)
{
    std::vector<Item> record;
    for (int v : values)
        record.push_back({0, v, 0.0f, ""});
    records.push_back(record);
}

void Post::floats(const std::vector<float>& values)
{
    std::vector<Item> record;
    for (float v : values)
        record.push_back({1, 0, v, ""});
    records.push_back(record);
}

void Post::chars(const std::string& text, int n)
{
    // Text items keep their field width in i, and bytes() pads or cuts the text to it.
    records.push_back({{2, n, 0.0f, text}});
}

void Post::intsChars(const std::vector<int>& values, const std::string& text, int n)
{
    std::vector<Item> record;
    for (int v : values)
        record.push_back({0, v, 0.0f, ""});
    // The text field shares the record with the integers, so in binary form one pair of length
    // markers covers both.
    record.push_back({2, n, 0.0f, text});
    records.push_back(record);
}

std::string Post::bytes(Form form, bool swapped) const
{
    std::string out;
    for (const auto& record : records) {
        if (record.size() == 1 && record[0].kind == 3) {
            const Item& h = record[0];
            char digits[16];
            // Zero-padded to five digits, so 50200 gives "50200".
            std::snprintf(digits, sizeof digits, "%05d", h.i);
            if (form == Form::Formatted) {
                out += "=beg=" + std::string(digits) + " (" + h.text + ")\n";
                continue;
            }
            std::string words;
            for (char c : std::string("=beg="))
                words += CharWord(c);
            for (int k = 0; k < 5; ++k)
                words += CharWord(digits[k]);
            // The binary header is 5 words of "=beg=", 5 digit words, 2 blank words and 58 title
            // words: 70 words, or 280 bytes, the fixed length written around it below.
            words += CharWord(' ') + CharWord(' ');
            // The title gets a closing parenthesis and is cut to 58 characters, so a long title
            // loses that parenthesis.
            const std::string title = Padded(h.text + ")", 58);
            for (char c : title)
                words += CharWord(c);
            if (form == Form::Records)
                out += Word(280, swapped) + words + Word(280, swapped);
            else
                out += words;
            continue;
        }
        if (form == Form::Formatted) {
            std::string line;
            int numbers = 0;
            for (const Item& item : record) {
                char field[32];
                // Text is joined to the current line with no break and no separator.
                if (item.kind == 2) {
                    line += Padded(item.text, item.i);
                    continue;
                }
                // The break comes before the seventh number, so an 11-integer record gives lines
                // of 6 and 5 fields; an empty record still yields one empty line.
                if (numbers == kNumbersPerLine) {
                    out += line + "\n";
                    line.clear();
                    numbers = 0;
                }
                if (item.kind == 0) {
                    std::snprintf(field, sizeof field, "%13d", item.i);
                } else {
                    // A 13-wide exponent form with six decimals, with E then turned into D; 1.5
                    // becomes " 1.500000D+00".
                    std::snprintf(field, sizeof field, "%13.6E", static_cast<double>(item.f));
                    for (char* q = field; *q; ++q)
                        if (*q == 'E')
                            *q = 'D';
                }
                line += field;
                ++numbers;
            }
            out += line + "\n";
            continue;
        }
        std::string words;
        for (const Item& item : record) {
            if (item.kind == 0) {
                words += Word(static_cast<std::uint32_t>(item.i), swapped);
            } else if (item.kind == 1) {
                std::uint32_t bits = 0;
                // The float's raw bits are copied, not converted, so swapping treats them exactly
                // like integers.
                std::memcpy(&bits, &item.f, 4);
                words += Word(bits, swapped);
            } else {
                for (char c : Padded(item.text, item.i))
                    words += CharWord(c);
            }
        }
        if (form == Form::Records) {
            // The marker is the payload's byte count, written before and after it; three integers
            // give 12.
            const std::uint32_t count = static_cast<std::uint32_t>(words.size());
            out += Word(count, swapped) + words + Word(count, swapped);
        } else {
            out += words;
        }
    }
    return out;
}

void ModelHeader(Post& p, int nodes, int elems, int nodesPerElem, int coordsPerNode, int version, int bodies,
                 int trans, int springs, int codes)
{
    // Thirty integer slots; every slot not set below stays 0.
    std::vector<int> h(30, 0);
    h[0] = codes;
    h[1] = nodes;
    h[2] = elems;
    h[4] = 8;
    h[8] = coordsPerNode;
    h[9] = nodesPerElem;
    h[12] = trans;
    h[13] = version;
    h[16] = springs;
    h[17] = bodies;
    p.block(50200, "model header");
    p.ints(h);
}

namespace {

// The twelve nodes of the jobs: a unit cube and a quadrilateral beside it.
void TwelveNodes(Post& p)
{
    p.block(50800, "nodes");
    // Node 12 lies off the z = 0 plane that holds nodes 9 to 11.
    const float xyz[12][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                              {1, 1, 1}, {0, 1, 1}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2.5f, 1.25f, -0.5f}};
    for (int n = 0; n < 12; ++n) {
        // Each node is an id record followed by a separate three-float coordinate record.
        p.ints({n + 1});
        p.floats({xyz[n][0], xyz[n][1], xyz[n][2]});
    }
}

} // namespace

Post MainJob()
{
    Post p;
    p.block(50100, "title");
    p.chars("  Block job", 70);
    ModelHeader(p, 12, 4, 8, 3);
    p.block(50700, "elements");
    // Each element row has 11 integers beginning with its id; row 102 is zero after the id.
    p.ints({101, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    p.ints({102, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    p.ints({103, 250, 2, 9, 10, 0, 0, 0, 0, 0, 0});
    p.ints({104, 75, 4, 9, 10, 11, 12, 0, 0, 0, 0});
    TwelveNodes(p);
    p.block(51301, "sets");
    p.ints({2});
    p.chars("TOP", 32);
    p.ints({4, 1});
    p.ints({5, 6, 7, 8});
    p.chars("SOLID", 32);
    p.ints({2, 0});
    p.ints({101, 999});
    p.block(51701, "increment");
    p.ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    return p;
}

Post SplitJob(int files, int nodesPerElem)
{
    Post p;
    p.block(50100, "title");
    p.chars("Split", 70);
    // No nodes or elements; the job block that follows carries the files argument.
    ModelHeader(p, 0, 0, nodesPerElem, 3);
    p.block(50500, "job");
    p.ints({files, 0});
    return p;
}

void ResultModel(Post& p, const std::vector<int>& codes, bool gap, int version, int bodies, int base)
{
    p.block(50100, "title");
    p.chars("Result job", 70);
    // With gap, a third element row is written whose id is base + 2 and whose other fields are
    // zero.
    const int elems = gap ? 3 : 2;
    ModelHeader(p, 12, elems, 8, 3, version, bodies, 0, 0, static_cast<int>(codes.size()));
    p.block(50600, "post codes");
    for (int code : codes)
        p.intsChars({code}, "code " + std::to_string(code), 24);
    p.block(50700, "elements");
    // Ids are base + 1 and base + 3, so base 0 gives 1, optionally 2, and 3.
    p.ints({base + 1, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    if (gap)
        p.ints({base + 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    p.ints({base + 3, 11, 4, 9, 10, 11, 12, 0, 0, 0, 0});
    TwelveNodes(p);
}

void Increment(Post& p, int inc, int subinc, int content, int nodal, int kind, const std::vector<float>& times,
               const std::string& title)
{
    p.block(51600, "increment title");
    p.chars(title, 70);
    p.block(51701, "increment");
    // The arguments land in fixed slots: inc at 1, subinc at 2, content at 3, nodal at 4, kind at
    // 6; all others are zero.
    p.ints({0, inc, subinc, content, nodal, 0, kind, 0, 0, 0, 0, 0});
    p.block(51800, "time");
    std::vector<float> six = times;
    // resize pads a short time list with zeros or drops entries past the sixth.
    six.resize(6, 0.0f);
    p.floats(six);
}

float ElemValue(int inc, int e, int r, int c)
{
    // Each index becomes one decimal digit plus 0.5, so inc 1, e 2, r 3, c 4 gives 1234.5; values
    // stay distinct while r and c are below 10.
    return static_cast<float>(inc * 1000 + e * 100 + r * 10 + c) + 0.5f;
}

void ElemResults(Post& p, int inc, int elements, int ncodes, int first)
{
    p.block(52300, "element results");
    // Eight rows per element, each holding one value per code.
    for (int e = first; e < first + elements; ++e)
        for (int r = 0; r < 8; ++r) {
            std::vector<float> row;
            for (int c = 0; c < ncodes; ++c)
                row.push_back(ElemValue(inc, e, r, c));
            p.floats(row);
        }
}

float NodeValue(int inc, int code, int n, int k, int part)
{
    // inc 1, code 2, node 12, k 1 gives 12121, or 12121.25 for part 1.
    return static_cast<float>(inc * 10000 + code * 1000 + n * 10 + k) + (part ? 0.25f : 0.0f);
}

void NodalResults(Post& p, int inc, const std::vector<int>& codes, int components, int kind)
{
    p.block(52400, "nodal results");
    // The record count of codes comes first, so readers know how many quantity groups follow.
    p.ints({static_cast<int>(codes.size()), 0});
    for (int code : codes) {
        p.chars("quantity " + std::to_string(code), 48);
        p.ints({code, 0, 0, components, 0, kind, -1, 0, 0, 0, 0, 0});
        // Kinds 4 and 5 write every node twice, and the second pass adds 0.25 to each value.
        const int parts = kind == 4 || kind == 5 ? 2 : 1;
        for (int part = 0; part < parts; ++part)
            for (int n = 1; n <= 12; ++n) {
                std::vector<float> values;
                for (int k = 0; k < components; ++k)
                    values.push_back(NodeValue(inc, code, n, k, part));
                p.floats(values);
            }
    }
}

double GaussExtrapolated(int dims, int n, const std::vector<double>& points)
{
    // Corner signs in hexahedron order; for dims 2 only the first two columns are used, giving the
    // four quad corners.
    static const int sign[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    double sum = 0.0;
    const int count = 1 << dims;
    // Stops early if fewer than 2^dims points are given, so missing points add nothing.
    for (int p = 0; p < count && p < static_cast<int>(points.size()); ++p) {
        double w = 1.0;
        for (int d = 0; d < dims; ++d)
            w *= (1.0 + std::sqrt(3.0) * sign[n][d] * ((p >> d) & 1 ? 1 : -1)) / 2.0;
        sum += w * points[static_cast<std::size_t>(p)];
    }
    return sum;
}

Post ResultJob()
{
    Post p;
    const std::vector<int> codes = {11, 12, 13, 14, 15, 16, 17};
    ResultModel(p, codes);
    for (int inc = 0; inc < 2; ++inc) {
        // Increment 0 has time 0.5 and increment 1 has time 1.5; each has two elements with seven
        // codes and two nodal quantities of three components.
        Increment(p, inc, 0, 101, 2, 0, {0.5f + inc, 0, 0}, "step " + std::to_string(inc));
        ElemResults(p, inc, 2, 7);
        NodalResults(p, inc, {1, 2}, 3);
    }
    return p;
}

} // namespace marctest

// ---------------------------------------------------------------- the fixture

void MarcLibFixture::SetUp()
{
    KitTest::SetUp();
    // Each test gets its own directory named after the test, so files from different tests do not
    // collide.
    m_dir = KitTestDirectory(
        (std::string("marc_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_fileName = "job.t16";
    m_type = VDM_MARCLIB_TYPE;
    m_lib = vdm_MarcLibBegin();
    // ASSERT_NE returns from SetUp at once, so the data function is only created after the library
    // exists.
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    vdm_MarcLibDataFun(m_lib, m_df);
}

void MarcLibFixture::TearDown()
{
    // Released in the reverse of the order in which SetUp created them.
    vdm_DataFunEnd(m_df);
    vdm_MarcLibEnd(m_lib);
    KitTest::TearDown();
}

int MarcLibFixture::open(const std::string& bytes, const std::string& name)
{
    // A nonzero openformat means a file is still open, so it is closed before the new bytes are
    // opened.
    if (m_lib->openformat != 0)
        close();
    return KitLibTest::open(bytes, 0, name);
}

int MarcLibFixture::entities(int type)
{
    // The sentinel comes back unchanged if the query does not set the count.
    int n = -7;
    vdm_DataFunGetNumEntities(m_df, type, &n);
    return n;
}

vis_Connect* MarcLibFixture::connect()
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    return c;
}

std::string MarcLibFixture::datasetName(int index)
{
    // Zeroed, so an unset name reads as empty; length, rows, columns and type are discarded.
    char name[256] = {};
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
    return name;
}

std::vector<int> MarcLibFixture::elemNodes(int e)
{
    int n = 0;
    // Room for 64 nodes; only the first n filled entries are returned.
    int nodes[64] = {};
    vis_ConnectElemNode(connect(), e, &n, nodes);
    return std::vector<int>(nodes, nodes + n);
}

std::vector<int> MarcLibFixture::topology(int e)
{
    int shape = -9, maxi = -9, maxj = -9, maxk = -9;
    vis_ConnectTopology(connect(), e, &shape, &maxi, &maxj, &maxk);
    return {shape, maxi, maxj, maxk};
}

int MarcLibFixture::elemAssoc(int type, int e)
{
    int v = -99;
    // Asks for one entity at a time; -99 is returned if the value is not written.
    vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
    return v;
}

int MarcLibFixture::nodeAssoc(int type, int n)
{
    int v = -99;
    vis_ConnectNodeAssoc(connect(), type, 1, &n, &v);
    return v;
}

std::vector<double> MarcLibFixture::coords(int n)
{
    double x[3] = {};
    vis_ConnectCoordsdv(connect(), 1, &n, x);
    return {x[0], x[1], x[2]};
}

void MarcLibFixture::expectLoadedModel()
{
    // Loads the model through the load manager from the same data function, then checks that it
    // matches this fixture's own queries node by node and element by element.
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, m_df);
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* loaded = static_cast<vis_Connect*>(object);
    EXPECT_NE(loaded, nullptr);
    if (loaded) {
        int nn = 0, ne = 0;
        vis_ConnectInq(loaded, &nn, &ne);
        // Entity types 1 and 4 are compared against the loaded node and element counts.
        EXPECT_EQ(nn, entities(1));
        EXPECT_EQ(ne, entities(4));
        for (int n = 1; n <= nn; ++n) {
            double a[3] = {};
            vis_ConnectCoordsdv(loaded, 1, &n, a);
            EXPECT_EQ(std::vector<double>(a, a + 3), coords(n)) << "node " << n;
        }
        for (int e = 1; e <= ne; ++e) {
            int n = 0, nodes[64] = {};
            vis_ConnectElemNode(loaded, e, &n, nodes);
            EXPECT_EQ(std::vector<int>(nodes, nodes + n), elemNodes(e)) << "element " << e;
        }
    }
    // The model's contents are deleted before the model itself is ended.
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
}
