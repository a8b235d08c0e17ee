/*
 * Builds Fluent files as byte strings, section by section, and gives the fixture the helpers that
 * query the library once a file is open. Each Case method appends one parenthesized section to
 * bytes, so the order of the calls is the order of the sections in the file; binary bodies go
 * through word and real, which follow bigEndian. Block produces the coordinates and face lists of
 * a hexahedral grid, which BlockCase wraps into a whole case, while QuadCase writes a fixed
 * two-cell 2-D case. The fixture opens files through the shared base and reads elements,
 * coordinates and zone sets back from the library's interface object and its hash tables.
 */
#include "kit/formats/fluent/tests/FluentTestFiles.h"

#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"

namespace fluenttest {

namespace {

// Section headers give zone ids, index ranges and types in lowercase hexadecimal without a prefix,
// e.g. 255 becomes "ff" and 16 becomes "10".
std::string Hex(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// Binary sections carry their encoding in the section index: kind 10 becomes 3010 in Double and
// 2010 in Single, while text keeps 10.
std::string Index(int kind, Encoding e)
{
    return std::to_string(e == Text ? kind : e * 1000 + kind);
}

} // namespace

void Case::raw(const std::string& text)
{
    bytes += text;
}

void Case::comment(const std::string& text)
{
    bytes += "(0 \"" + text + "\")\n";
}

// The value after 60 is 1 only when bigEndian is set; the remaining fields are written the same
// for every case.
void Case::machine()
{
    bytes += std::string("(4 (60 ") + (bigEndian ? "1" : "0") + " 0 1 2 4 4 4 8 4 8 4))\n";
}

void Case::dimension(int d)
{
    bytes += "(2 " + std::to_string(d) + ")\n";
}

// The zone-0 declaration runs from 1 to count in hex with type 0; only node declarations (kind 10)
// get the extra trailing field 3.
void Case::declare(int kind, int count)
{
    bytes += "(" + std::to_string(kind) + " (0 1 " + Hex(count) + " 0" + (kind == 10 ? " 3" : "") + "))\n";
}

// The bytes are copied in host order and reversed when bigEndian is set, which gives big-endian
// output on a little-endian host.
void Case::word(std::int32_t v)
{
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    if (bigEndian)
        std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    bytes.append(reinterpret_cast<const char*>(b), 4);
}

// Text writes a leading space and 17 significant digits, so every double survives the round trip;
// Single narrows to a 4-byte float first, and the byte reversal covers only the n bytes written.
void Case::real(double v, Encoding e)
{
    if (e == Text) {
        char text[40];
        std::snprintf(text, sizeof text, " %.17g", v);
        bytes += text;
        return;
    }
    unsigned char b[8];
    const int n = e == Single ? 4 : 8;
    if (e == Single) {
        const float f = static_cast<float>(v);
        std::memcpy(b, &f, 4);
    } else {
        std::memcpy(b, &v, 8);
    }
    if (bigEndian)
        for (int i = 0; i < n / 2; ++i)
            std::swap(b[i], b[n - 1 - i]);
    bytes.append(reinterpret_cast<const char*>(b), static_cast<std::size_t>(n));
}

// n = xyz.size() / dim, so a trailing partial tuple is dropped. For example, dim 3 with 24 values
// gives 8 nodes, and zone 4 starting at 1 in text gives the header "(10 (4 1 8 1 3)". Text puts
// each node on its own line; a binary body is closed by the end-of-binary marker with the same
// index.
void Case::nodes(int zone, int first, int dim, const std::vector<double>& xyz, Encoding e)
{
    const int n = static_cast<int>(xyz.size()) / dim;
    bytes += "(" + Index(10, e) + " (" + Hex(zone) + " " + Hex(first) + " " + Hex(first + n - 1) + " 1 " +
             std::to_string(dim) + ")\n(";
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < dim; ++k)
            real(xyz[static_cast<std::size_t>(i * dim + k)], e);
        if (e == Text)
            bytes += "\n";
    }
    bytes += e == Text ? "))\n" : ")\nEnd of Binary Section   " + Index(10, e) + ")\n";
}

// Unlike the other headers, this one is decimal, and its time-level field is always 0; the values
// go out in the order given with no per-zone grouping.
void Case::data(int field, int zone, int size, int first, int last, const std::vector<double>& values, Encoding e,
                int phase)
{
    bytes += "(" + Index(300, e) + " (" + std::to_string(field) + " " + std::to_string(zone) + " " +
             std::to_string(size) + " 0 " + std::to_string(phase) + " " + std::to_string(first) + " " +
             std::to_string(last) + ")\n(";
    for (double v : values)
        real(v, e);
    bytes += e == Text ? "))\n" : ")\nEnd of Binary Section   " + Index(300, e) + ")\n";
}

void Case::variables(int timestep, double flowtime)
{
    char text[160];
    std::snprintf(text, sizeof text, "(37 (\n(flow-time %.17g)\n(time-step %d)\n))\n", flowtime, timestep);
    bytes += text;
}

// A nonzero celltype closes the header with no body, though a binary section still gets its end
// marker. Celltype 0 writes one type per entry of mixed, in hex in text and as words in binary;
// the length of mixed is not checked against last - first + 1.
void Case::cells(int zone, int first, int last, int type, int celltype, Encoding e, const std::vector<int>& mixed)
{
    bytes += "(" + Index(12, e) + " (" + Hex(zone) + " " + Hex(first) + " " + Hex(last) + " " + Hex(type) + " " +
             Hex(celltype) + ")";
    if (celltype != 0) {
        bytes += e == Text ? ")\n" : "\nEnd of Binary Section   " + Index(12, e) + ")\n";
        return;
    }
    bytes += e == Text ? " (\n" : "\n(";
    for (int t : mixed) {
        if (e == Text)
            bytes += Hex(t) + " ";
        else
            word(t);
    }
    bytes += e == Text ? "\n))\n" : ")\nEnd of Binary Section   " + Index(12, e) + ")\n";
}

// Only face types 0 and 5 prefix each face with its node count; every face then lists its nodes,
// c0 and c1. For example, with face type 2, the face {{2, 5}, 1, 2} is written as "2 5 1 2".
void Case::faces(int zone, int first, int bctype, int facetype, const std::vector<Face>& list, Encoding e)
{
    const int last = first + static_cast<int>(list.size()) - 1;
    bytes += "(" + Index(13, e) + " (" + Hex(zone) + " " + Hex(first) + " " + Hex(last) + " " + Hex(bctype) + " " +
             Hex(facetype) + ")" + (e == Text ? " (\n" : "\n(");
    const bool counted = facetype == 0 || facetype == 5;
    for (const Face& f : list) {
        std::vector<int> words;
        if (counted)
            words.push_back(static_cast<int>(f.nodes.size()));
        words.insert(words.end(), f.nodes.begin(), f.nodes.end());
        words.push_back(f.c0);
        words.push_back(f.c1);
        for (int w : words) {
            if (e == Text)
                bytes += Hex(w) + " ";
            else
                word(w);
        }
        if (e == Text)
            bytes += "\n";
    }
    bytes += e == Text ? "))\n" : ")\nEnd of Binary Section   " + Index(13, e) + ")\n";
}

void Case::zone(int id, const std::string& type, const std::string& name, const std::string& conditions, int flag)
{
    bytes += "(39 (" + std::to_string(id) + " " + type + " " + name + " " + std::to_string(flag) + ")(\n" +
             conditions + "))\n";
}

void Case::zone45(int id, const std::string& type, const std::string& name)
{
    bytes += "(45 (" + std::to_string(id) + " " + type + " " + name + ")())\n";
}


// Nodes come with i fastest, then j, then k, which matches Block::node, and each coordinate equals
// its index. For example, a 1x1x1 block gives 8 nodes, with node(1, 1, 1) = 8 at (1, 1, 1).
std::vector<double> Block::xyz() const
{
    std::vector<double> out;
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                out.insert(out.end(), {double(i), double(j), double(k)});
    return out;
}

// For each axis, a and b are the next two axes cyclically, so (axis, a, b) is right-handed. Every
// unit square on each plane s = 0..size[axis] becomes one face. For example, a 2x1x1 block gives 1
// interior face and 10 boundary faces, 11 in all, while a 1x1x1 block has no interior face.
void Block::faces(std::vector<Face>& interior, std::vector<Face>& boundary) const
{
    const int size[3] = {nx, ny, nz};
    for (int axis = 0; axis < 3; ++axis) {
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int s = 0; s <= size[axis]; ++s)
            for (int v = 0; v < size[b]; ++v)
                for (int u = 0; u < size[a]; ++u) {
                    int ijk[3];
                    // Each lambda call sets all three entries of ijk, so the shared array carries
                    // nothing from one call to the next.
                    auto at = [&](int du, int dv) {
                        ijk[axis] = s, ijk[a] = u + du, ijk[b] = v + dv;
                        return node(ijk[0], ijk[1], ijk[2]);
                    };
                    auto cellAt = [&](int t) {
                        ijk[axis] = t, ijk[a] = u, ijk[b] = v;
                        return cell(ijk[0], ijk[1], ijk[2]);
                    };
                    // Counter-clockwise in (u, v): the normal along +axis, into the cell above.
                    const int n00 = at(0, 0), n10 = at(1, 0), n11 = at(1, 1), n01 = at(0, 1);
                    // The top plane reverses the loop so that its normal points along -axis into
                    // cell s - 1; the bottom plane keeps the loop, pointing into cell 0; boundary
                    // faces have c1 0, and interior ones have the cell above as c0.
                    if (s == size[axis])
                        boundary.push_back({{n00, n01, n11, n10}, cellAt(s - 1), 0});
                    else if (s == 0)
                        boundary.push_back({{n00, n10, n11, n01}, cellAt(0), 0});
                    else
                        interior.push_back({{n00, n10, n11, n01}, cellAt(s), cellAt(s - 1)});
                }
    }
}

// Sections follow the order comment, machine, dimension, declarations, cells, faces, nodes. The
// boundary face ids start right after the interior ones, so together they cover 1 to the declared
// face count.
Case BlockCase(const Block& b, Encoding e, int celltype, const std::vector<int>& mixed)
{
    std::vector<Face> interior, boundary;
    b.faces(interior, boundary);
    Case c;
    c.comment("fluent23.2.0  build-id: test");
    c.machine();
    c.dimension(3);
    c.declare(10, b.nodes());
    c.declare(12, b.cells());
    c.declare(13, static_cast<int>(interior.size() + boundary.size()));
    c.cells(1, 1, b.cells(), 1, celltype, e, mixed);
    // A 1x1x1 block has no interior face, so zone 2 is left out and the boundary faces start at id
    // 1.
    if (!interior.empty())
        c.faces(2, 1, 2, 4, interior, e);
    c.faces(3, static_cast<int>(interior.size()) + 1, 3, 4, boundary, e);
    // Node coordinates are never written in Single: a Single case still writes them as 8-byte
    // reals.
    c.nodes(4, 1, 3, b.xyz(), e == Single ? Double : e);
    return c;
}

// Face ids are 1 for the interior edge, 2 to 5 for the walls, 6 for the inlet and 7 for the
// outlet; face type 2 gives every edge two nodes, so no counts are written.
Case QuadCase(Encoding e, int celltype, const std::vector<int>& mixed, int outletZone, int outletType,
              bool bigEndian)
{
    Case c;
    c.bigEndian = bigEndian;
    c.comment("fluent18.0.0  build-id: quads");
    c.machine();
    c.dimension(2);
    c.declare(10, 6);
    c.declare(12, 2);
    c.declare(13, 7);
    c.nodes(1, 1, 2, {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1}, e == Single ? Double : e);
    c.cells(3, 1, 2, 1, celltype, e, mixed);
    // The edges of a cell run counter-clockwise around c0.
    c.faces(4, 1, 2, 2, {{{2, 5}, 1, 2}}, e);
    c.faces(5, 2, 3, 2, {{{1, 2}, 1, 0}, {{2, 3}, 2, 0}, {{6, 5}, 2, 0}, {{5, 4}, 1, 0}}, e);
    c.faces(6, 6, 10, 2, {{{4, 1}, 1, 0}}, e);
    c.faces(outletZone, 7, outletType, 2, {{{3, 6}, 2, 0}}, e);
    return c;
}

// Every step's error is taken with vdm_DataFunError and dropped, so a failure stops nothing past
// the failed open. Each buffer holds length + 1 values, so an empty dataset still gets a nonempty
// buffer.
void ReadEverything(const std::string& file, int options, const std::string& data)
{
    vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    if (lib && df) {
        vdm_FLUENTLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, options);
        vdm_DataFunOpen(df, 0, file.c_str(), VDM_FLUENTLIB_TYPE);
        if (vdm_DataFunError(df) == 0) {
            if (!data.empty()) {
                vdm_DataFunAppend(df, data.c_str(), VDM_FLUENTLIB_TYPE);
                vdm_DataFunError(df);
            }
            int n = 0;
            vdm_DataFunGetNumDatasets(df, &n);
            for (int i = 0; i < n; ++i) {
                char name[256];
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = 0;
                vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
                std::vector<double> buffer(static_cast<std::size_t>(length) + 1);
                vdm_DataFunReadDataset(df, i, buffer.data());
                vdm_DataFunError(df);
            }
        }
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_FLUENTLibEnd(lib);
}

} // namespace fluenttest

// The folder is named "fluent_" plus the running test's name, so each test writes in a place of
// its own. If the ASSERT fails, SetUp returns before the interface object is made.
void FluentLibFixture::SetUp()
{
    KitTest::SetUp();
    m_dir = KitTestDirectory(
        (std::string("fluent_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_lib = vdm_FLUENTLibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    m_type = VDM_FLUENTLIB_TYPE;
    m_fileName = "model.cas";
    vdm_FLUENTLibDataFun(m_lib, m_df);
}

// Ends the interface object before the library, the reverse of the order in which SetUp made them.
void FluentLibFixture::TearDown()
{
    vdm_DataFunEnd(m_df);
    vdm_FLUENTLibEnd(m_lib);
    KitTest::TearDown();
}

std::string FluentLibFixture::path(const std::string& name) const
{
    return m_dir + "/" + name;
}

// The bytes are written into the test's folder under name, or under m_fileName when name is empty,
// and that path is opened.
int FluentLibFixture::open(const std::string& bytes, int options, const std::string& name)
{
    return openPath(write(name.empty() ? m_fileName : name, bytes), options);
}

int FluentLibFixture::openPath(const std::string& file, int options)
{
    // A file still open from an earlier call is closed first, so one test can open several files
    // in turn, as the samples test does in its loop.
    if (m_lib->opencode != 0)
        close();
    vdm_DataFunSetOptions(m_df, options);
    return KitLibTest::openPath(file, options);
}

int FluentLibFixture::entities(int type)
{
    // The -7 is returned as it stands if the call leaves n unset.
    int n = -7;
    vdm_DataFunGetNumEntities(m_df, type, &n);
    return n;
}

vis_Connect* FluentLibFixture::connect()
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    return c;
}

std::vector<int> FluentLibFixture::elemNodes(int e)
{
    int n = 0;
    // A buffer of 4096 node ids is shrunk to the count that the call reports.
    std::vector<int> nodes(4096);
    vis_ConnectElemNode(connect(), e, &n, nodes.data());
    nodes.resize(static_cast<std::size_t>(n));
    return nodes;
}

std::vector<int> FluentLibFixture::topology(int e)
{
    int shape = -9, maxi = -9, maxj = -9, maxk = -9;
    vis_ConnectTopology(connect(), e, &shape, &maxi, &maxj, &maxk);
    return {shape, maxi, maxj, maxk};
}

int FluentLibFixture::elemAssoc(int type, int e)
{
    // Asks for the association of the single element e; -99 stays if nothing is written.
    int v = -99;
    vis_ConnectElemAssoc(connect(), type, 1, &e, &v);
    return v;
}

std::vector<int> FluentLibFixture::set(bool faces, int zone, std::string* name)
{
    void* p = nullptr;
    // A zone with no set gives an empty vector and leaves *name untouched.
    vsy_HashTableLookup(faces ? m_lib->facesets : m_lib->elemsets, zone, &p);
    std::vector<int> out;
    if (!p)
        return out;
    auto* s = static_cast<vis_IdTran*>(p);
    if (name) {
        char text[81] = {};
        vis_IdTranGetName(s, text);
        *name = text;
    }
    int last = 0;
    vis_IdTranCount(s, 0, &last);
    // Members are read from 1 to the count; face sets come out flattened as (id, ent) pairs, e.g.
    // {e1, f1, e2, f2} for two faces.
    for (int k = 1; k <= last; ++k) {
        int id = 0, ent = 0;
        vis_IdTranGetId(s, k, &id);
        out.push_back(id);
        if (faces) {
            vis_IdTranGetEnt(s, k, &ent);
            out.push_back(ent);
        }
    }
    return out;
}

double FluentLibFixture::measure(int e)
{
    const std::vector<int> t = topology(e);
    const std::vector<int> nodes = elemNodes(e);
    std::vector<double> x(3 * nodes.size());
    vis_ConnectCoordsdv(connect(), static_cast<int>(nodes.size()), nodes.data(), x.data());
    // Shoelace sum over x and y only, with z ignored. For example, the unit square (0,0), (1,0),
    // (1,1), (0,1) gives terms 0 + 1 + 1 + 0 = 2, so the area is 1, and the clockwise order gives
    // -1. Triangles and quadrilaterals take t[0] + 1 corners.
    if (t[0] == VIS_SHAPE_TRI || t[0] == VIS_SHAPE_QUAD || t[0] == VIS_SHAPE_POLYGON) {
        // The signed area of the loop of corners (a polygon's list closes on its first node).
        const std::size_t n = t[0] == VIS_SHAPE_POLYGON ? nodes.size() - 1 : static_cast<std::size_t>(t[0] + 1);
        double area = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            area += x[3 * i] * x[3 * j + 1] - x[3 * j] * x[3 * i + 1];
        }
        return area / 2;
    }
    double v = 0;
    // Solids take their signed volume from vis_ShapeMeasuredv with the element's topology orders.
    vis_ShapeMeasuredv(t[0], t[1], t[2], t[3], static_cast<int>(nodes.size()), nodes.data(), x.data(), &v);
    return v;
}
