/*
 * Builds small Mechanica study files for tests and helps a RASLib fixture read them back. Words
 * packs 4- and 8-byte values into a byte string, reversing each value's bytes when swap is set.
 * Study gathers nodes and elements through addElement, which lays each element's nodes on an
 * integer grid taken from GridPlaces; assignPNodes then records, for each node, the corner nodes
 * it lies between. report, pnu and neu render the .rpt, .pnu and .neu contents as text or binary,
 * and write stores them. Call assignPNodes after the last addElement and before write, since pnu
 * and neu read its corners and node flags.
 */
#include "kit/formats/mechanica/tests/MechanicaTestStudy.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "kit/elements/shapes/vis_Shape.h"

namespace mectest {

// Copies the int's in-memory bytes and reverses all four when swap is set, so the output is in
// host order or its reverse.
void Words::I(int v)
{
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    if (swap)
        std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    bytes.append(reinterpret_cast<const char*>(b), 4);
}

// Reinterprets the float's bit pattern as an int so that floats get the same swap handling as
// ints.
void Words::F(float v)
{
    int i = 0;
    std::memcpy(&i, &v, 4);
    I(i);
}

// Eight-byte form: swapping b[k] with b[7-k] for k = 0..3 fully reverses the value.
void Words::L(std::int64_t v)
{
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    if (swap)
        for (int k = 0; k < 4; ++k)
            std::swap(b[k], b[7 - k]);
    bytes.append(reinterpret_cast<const char*>(b), 8);
}

// Pads with spaces or truncates to exactly 4*words bytes. For example, "ab" with 2 words becomes
// "ab" followed by six spaces.
void Words::Text(const std::string& text, int words)
{
    std::string t = text;
    t.resize(static_cast<std::size_t>(4 * words), ' ');
    bytes += t;
}

// Overwrites the word at byte offset 4*word with v, encoded under this object's swap setting. A
// position past the end of bytes makes std::string::replace throw std::out_of_range.
void Words::At(int word, int v)
{
    Words w;
    w.swap = swap;
    w.I(v);
    bytes.replace(static_cast<std::size_t>(4 * word), 4, w.bytes);
}

int ShapeOfType(int type)
{
    static const int shapes[13] = {1, 1, 0, 2, 3, 0, 4, 0, 0, 6, 0, 0, 7};
    // Indexes outside 0..12 give 0, the same as the table's zero entries.
    return type >= 0 && type <= 12 ? shapes[type] : 0;
}

int CellCode(int shape)
{
    switch (shape) {
    case VIS_SHAPE_POINT:
        return 0;
    case VIS_SHAPE_LINE:
        return 1;
    case VIS_SHAPE_TRI:
        return 3;
    case VIS_SHAPE_QUAD:
        return 4;
    case VIS_SHAPE_TET:
        return 6;
    case VIS_SHAPE_HEX:
        return 12;
    // Shapes not listed above, such as wedges, get code 9.
    default:
        return 9;
    }
}

std::vector<std::array<int, 3>> GridPlaces(int shape, int q)
{
    int n = 0;
    // Gets the node count and the natural coordinates of an element with q nodes per direction.
    // Each coordinate is then scaled to an integer index from 0 to q-1, keeping the library's node
    // order.
    vis_ShapeNumNode(shape, q, q, q, &n);
    std::vector<double> x(static_cast<std::size_t>(3 * n));
    vis_ShapeNatCoordsdv(shape, q, q, q, x.data());
    std::vector<std::array<int, 3>> places;
    const double m = q - 1;
    for (int a = 0; a < n; ++a) {
        const double* p = &x[static_cast<std::size_t>(3 * a)];
        // Maps -1..1 onto 0..m. For q = 3, the values -1, 0 and 1 become 0, 1 and 2.
        auto grid = [&](double v) { return static_cast<int>(std::lround((v + 1) / 2 * m)); };
        // Maps 0..1 onto 0..m. For q = 3, the value 0.5 becomes 1.
        auto simplex = [&](double v) { return static_cast<int>(std::lround(v * m)); };
        if (shape == VIS_SHAPE_LINE)
            places.push_back({grid(p[0]), 0, 0});
        else if (shape == VIS_SHAPE_QUAD)
            places.push_back({grid(p[0]), grid(p[1]), 0});
        else if (shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_TET)
            places.push_back({simplex(p[0]), simplex(p[1]), simplex(p[2])});
        else if (shape == VIS_SHAPE_WED)
            places.push_back({simplex(p[0]), simplex(p[1]), grid(p[2])});
        else
            places.push_back({grid(p[0]), grid(p[1]), grid(p[2])});
    }
    return places;
}

void Study::addElement(int id, int type, int firstNode, float offset)
{
    // Uses the current order, so set order before adding elements.
    const int shape = ShapeOfType(type);
    Element e;
    e.id = id;
    e.type = type;
    // A point type gets a single node at (offset, 0, 0) with id firstNode.
    if (shape == VIS_SHAPE_POINT) {
        nodes.push_back({firstNode, offset, 0, 0});
        e.nodes = {firstNode};
        elements.push_back(e);
        return;
    }
    const auto places = GridPlaces(shape, order);
    for (std::size_t a = 0; a < places.size(); ++a) {
        // Ids run consecutively from firstNode, so callers must keep the id ranges of different
        // elements apart. For example, order 2 on a line from firstNode 1 makes nodes 1 and 2 at x
        // = offset and x = offset + 1.
        const int nid = firstNode + static_cast<int>(a);
        Node nd{nid, offset + places[a][0] * 1.0f, places[a][1] * 1.0f, places[a][2] * 1.0f};
        nodes.push_back(nd);
        e.nodes.push_back(nid);
    }
    elements.push_back(e);
}

void Study::assignPNodes()
{
    std::map<int, std::size_t> nodeAt;
    // If an id repeats, the map keeps the index of its last occurrence.
    for (std::size_t j = 0; j < nodes.size(); ++j)
        nodeAt[nodes[j].id] = j;
    const int m = order - 1;
    for (Element& e : elements) {
        const int shape = ShapeOfType(e.type);
        if (shape == VIS_SHAPE_POINT) {
            e.corners = {e.nodes[0]};
            continue;
        }
        const auto places = GridPlaces(shape, order);
        const bool simplex = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_TET;
        // Lines have one axis, triangles and quads two, and tets, wedges and hexes three.
        const int dims = shape == VIS_SHAPE_LINE ? 1 : shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD ? 2 : 3;
        // The corners, in the order of their grid places.
        std::vector<std::array<int, 3>> cornerPlaces;
        e.corners.clear();
        for (std::size_t a = 0; a < places.size(); ++a) {
            const auto& p = places[a];
            bool corner = true;
            if (simplex) {
                int sum = 0, at = 0;
                for (int d = 0; d < dims; ++d) {
                    sum += p[static_cast<std::size_t>(d)];
                    at += p[static_cast<std::size_t>(d)] == m ? 1 : 0;
                }
                // A simplex corner is the origin or a place with one coordinate at m and the rest
                // 0. With m = 2 on a triangle, (0,0), (2,0) and (0,2) qualify, but (1,1) does not:
                // its sum is 2, yet no coordinate reaches m.
                corner = sum == 0 || (sum == m && at == 1);
            } else {
                // Box test: every coordinate must be 0 or m. Wedges also use this test, and it
                // picks the three triangle corners at each end, because (m,m) never occurs in a
                // triangle grid.
                for (int d = 0; d < dims; ++d)
                    corner = corner && (p[static_cast<std::size_t>(d)] == 0 || p[static_cast<std::size_t>(d)] == m);
            }
            if (corner) {
                cornerPlaces.push_back(p);
                e.corners.push_back(e.nodes[a]);
            }
        }
        for (std::size_t a = 0; a < places.size(); ++a) {
            const auto& p = places[a];
            std::vector<int> pnodes;
            for (std::size_t c = 0; c < cornerPlaces.size(); ++c) {
                const auto& cp = cornerPlaces[c];
                bool holds = true;
                if (simplex) {
                    // The corners whose barycentric coordinate is not 0.
                    int sum = 0;
                    for (int d = 0; d < dims; ++d)
                        sum += p[static_cast<std::size_t>(d)];
                    // axis is -1 for the origin corner. Otherwise it is the axis on which the
                    // corner sits at m.
                    int axis = -1;
                    for (int d = 0; d < dims; ++d)
                        if (cp[static_cast<std::size_t>(d)] == m)
                            axis = d;
                    // The origin corner holds while the node's coordinates sum to less than m. An
                    // axis corner holds while the node has a positive coordinate on that axis. For
                    // example, with m = 2 the edge node (1,0) gets the origin and (2,0), but not
                    // (0,2).
                    holds = axis < 0 ? sum < m : p[static_cast<std::size_t>(axis)] > 0;
                } else {
                    for (int d = 0; d < dims; ++d) {
                        const int v = p[static_cast<std::size_t>(d)];
                        // On each axis where the node lies on a face (0 or m), the corner must
                        // share that value. Interior axes impose nothing, so a quad's centre node
                        // gets all four corners.
                        if ((v == 0 || v == m) && cp[static_cast<std::size_t>(d)] != v)
                            holds = false;
                    }
                }
                if (holds)
                    pnodes.push_back(e.corners[c]);
            }
            Node& n = nodes[nodeAt[e.nodes[a]]];
            // A corner node finds only itself. It gets flag 0 and keeps its id1, id2 and more
            // unchanged.
            if (pnodes.size() <= 1) {
                n.flag = 0;
                continue;
            }
            n.flag = static_cast<int>(pnodes.size());
            // The count goes in flag, then the list is zero-padded to eight: the first two go to
            // id1 and id2, the rest to more. A hex's interior node fills all eight.
            pnodes.resize(8, 0);
            n.id1 = pnodes[0];
            n.id2 = pnodes[1];
            for (std::size_t k = 0; k < 6; ++k)
                n.more[k] = pnodes[k + 2];
        }
    }
}

namespace {

// Joins the values with single spaces and ends with a newline; an empty vector gives just "\n".
std::string Line(const std::vector<int>& v)
{
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? " " : "") + std::to_string(v[i]);
    return s + "\n";
}

std::string Real(float v)
{
    char b[32];
    // Nine significant digits are enough for any float to survive a text round trip.
    std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
    return b;
}

// The sub-cell lines of one element: corner node ids of every linear cell of its grid, in
// the order the cells are stored.
std::vector<std::array<int, 8>> Cells(const Element& e, int shape, int q)
{
    std::map<std::array<int, 3>, int> id;
    if (shape == VIS_SHAPE_POINT)
        return {{e.nodes[0], 0, 0, 0, 0, 0, 0, 0}};
    const auto places = GridPlaces(shape, q);
    for (std::size_t a = 0; a < places.size(); ++a)
        id[places[a]] = e.nodes[a];
    auto at = [&](int i, int j, int k) {
        auto it = id.find({i, j, k});
        // Places outside the grid give id 0. The triangle branch relies on this: it passes up =
        // -5, so slots 3 to 5 of a triangle cell come out zero.
        return it == id.end() ? 0 : it->second;
    };
    // n is the number of intervals per axis. For example, a quad of order 3 yields 2 x 2 = 4
    // cells.
    const int n = q - 1;
    std::vector<std::array<int, 8>> cells;
    switch (shape) {
    case VIS_SHAPE_LINE:
        for (int i = 0; i < n; ++i)
            cells.push_back({at(i, 0, 0), at(i + 1, 0, 0), 0, 0, 0, 0, 0, 0});
        break;
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_HEX:
        for (int k = 0; k < (shape == VIS_SHAPE_HEX ? n : 1); ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    // Lists the bottom face in i, j loop order. For a hex, the matching top face
                    // at k+1 follows in the same order.
                    std::array<int, 8> c = {at(i, j, k), at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k),
                                            0, 0, 0, 0};
                    if (shape == VIS_SHAPE_HEX) {
                        c[4] = at(i, j, k + 1);
                        c[5] = at(i + 1, j, k + 1);
                        c[6] = at(i + 1, j + 1, k + 1);
                        c[7] = at(i, j + 1, k + 1);
                    }
                    cells.push_back(c);
                }
        break;
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_WED:
        for (int k = 0; k < (shape == VIS_SHAPE_WED ? n : 1); ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n - j; ++i) {
                    const int up = shape == VIS_SHAPE_WED ? k + 1 : -5;
                    cells.push_back({at(i, j, k), at(i + 1, j, k), at(i, j + 1, k), at(i, j, up), at(i + 1, j, up),
                                     at(i, j + 1, up), 0, 0});
                    if (i < n - j - 1) // the cell's second, upside-down sub-cell
                        cells.push_back({at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k), at(i + 1, j, up),
                                         at(i + 1, j + 1, up), at(i, j + 1, up), 0, 0});
                }
        break;
    case VIS_SHAPE_TET:
        // For n = 2 this yields 5 cells: 3 from i = 0..1, j = 0; 1 from j = 1; and 1 from k = 1.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n - k; ++j)
                for (int i = 0; i < n - k - j; ++i) {
                    cells.push_back({at(i, j, k), at(i + 1, j, k), at(i, j + 1, k), at(i, j, k + 1), 0, 0, 0, 0});
                    if (i < n - k - j - 1)
                        cells.push_back({at(i + 1, j, k), at(i + 1, j + 1, k), at(i, j + 1, k),
                                         at(i + 1, j, k + 1), 0, 0, 0, 0});
                }
        break;
    default:
        break;
    }
    return cells;
}

} // namespace

std::string Study::report() const
{
    std::string r;
    // The language picks among header variants, and the non-English ones embed raw non-ASCII
    // bytes. analysisLines are copied verbatim, and a completion line follows only when completed
    // is set.
    if (language == "ja")
        r += "Mechanica \x90\xdd\x8c\x76\n"; // 設計
    else
        r += "Mechanica Structure Report\n";
    r += version + "\n";
    r += "Design Study \"" + study + " study\"\n";
    r += "Mon Dec 14, 2026   10:11:12\n";
    r += "\n";
    if (language == "fr")
        r += "   Type de mod\xe8le : " + modelType + "\n";
    else if (language == "ja")
        r += japaneseModelType + "\n";
    else
        r += "   Model Type: " + modelType + "\n";
    r += "\n";
    for (const std::string& l : analysisLines)
        r += l + "\n";
    r += "   Convergence: 1%\n";
    if (completed) {
        if (language == "fr")
            r += "Analyse \"" + analysis + "\" termin\xe9" + "e (10:11:12)\n";
        else if (language == "ja")
            r += "\x89\xf0\x90\xcd \"" + analysis + "\"\x8a\xae\x97\xb9\n";
        else
            r += "Analysis \"" + analysis + "\" Completed  (10:11:12)\n";
    }
    return r;
}

std::string Study::pnu() const
{
    const int pnodes = static_cast<int>(nodes.size());
    const int nelems = static_cast<int>(elements.size());
    // Binary form: a seven-word header holding node and element counts, then the first pnuValues
    // entries of each element's 13-entry record. The 8 corner slots stay zero when assignPNodes
    // has not run.
    if (pnuFormat == 0) {
        Words w;
        w.swap = swap;
        for (int v : {2, 0, 0, 0, 0, pnodes, nelems})
            w.I(v);
        for (const Element& e : elements) {
            std::vector<int> record = {e.id, e.type, 0, 0, 0, 0, 0, 0, 0, 0, e.material, 0, e.property};
            for (std::size_t k = 0; k < e.corners.size() && k < 8; ++k)
                record[2 + k] = e.corners[k];
            for (int i = 0; i < pnuValues; ++i)
                w.I(record[static_cast<std::size_t>(i)]);
        }
        return w.bytes;
    }
    // pnuFormat 1 writes a two-line header, and any other nonzero value writes a single line.
    std::string s = pnuFormat == 1 ? "p-nodes " + std::to_string(pnodes) + "\nelements " + std::to_string(nelems) + "\n"
                                   : "p-neutral " + std::to_string(pnodes) + " " + std::to_string(nelems) + "\n";
    for (const Element& e : elements) {
        // Corner slots default to 1 to 8 when the element has no corners; otherwise missing
        // corners are zero. The resize then truncates the record, or zero-pads it, to pnuValues
        // entries.
        std::vector<int> record = {e.id, e.type, 1, 2, 3, 4, 5, 6, 7, 8, e.material, 0, e.property};
        if (!e.corners.empty())
            for (std::size_t k = 0; k < 8; ++k)
                record[2 + k] = k < e.corners.size() ? e.corners[k] : 0;
        record.resize(static_cast<std::size_t>(pnuValues));
        s += Line(record);
    }
    return s;
}

std::string Study::neu() const
{
    std::vector<std::array<int, 8>> cells;
    std::vector<int> codes;
    for (const Element& e : elements)
        for (const auto& c : Cells(e, ShapeOfType(e.type), order)) {
            cells.push_back(c);
            // Every sub-cell shares its element's code, so all sub-cells of a wedge get 9.
            codes.push_back(CellCode(ShapeOfType(e.type)));
        }
    if (binaryNeu) {
        Words w;
        w.swap = swap;
        for (int v : {2, 0, 0, 0, 0, static_cast<int>(nodes.size()), 0})
            w.I(v);
        // Each node takes 13 words: id, flag, id1, id2, six more values, and x, y, z as floats.
        for (const Node& n : nodes) {
            for (int v : {n.id, n.flag, n.id1, n.id2})
                w.I(v);
            for (int v : n.more)
                w.I(v);
            w.F(n.x);
            w.F(n.y);
            w.F(n.z);
        }
        // Six zero words, then the cell count. Each cell follows as its 1-based index, its code
        // and eight node ids.
        for (int v = 0; v < 6; ++v)
            w.I(0);
        w.I(static_cast<int>(cells.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            w.I(static_cast<int>(i + 1));
            w.I(codes[i]);
            for (int v : cells[i])
                w.I(v);
        }
        return w.bytes;
    }
    // Text form: two lines per node (coordinates, then flag and p-node ids), then one line per
    // cell.
    std::string s = "h-nodes " + std::to_string(nodes.size()) + "\n";
    for (const Node& n : nodes) {
        s += std::to_string(n.id) + " " + Real(n.x) + " " + Real(n.y) + " " + Real(n.z) + "\n";
        s += Line({n.flag, n.id1, n.id2, n.more[0], n.more[1], n.more[2], n.more[3], n.more[4], n.more[5]});
    }
    s += "h-elements " + std::to_string(cells.size()) + "\n";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto& c = cells[i];
        s += Line({static_cast<int>(i + 1), codes[i], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]});
    }
    return s;
}

void Study::write() const
{
    // Report and p-file go in the study directory; the .neu file and the optional .ter file go in
    // the analysis directory.
    KitTestWriteIn(studyDir(), study + ".rpt", report());
    KitTestWriteIn(studyDir(), study + ".pnu", pnu());
    KitTestWriteIn(analysisDir(), study + ".neu", neu());
    if (!ter.empty())
        KitTestWriteIn(analysisDir(), study + ".ter", ter);
}

void Study::result(const std::string& relative, const std::string& bytes) const
{
    // Writes arbitrary result bytes at a path relative to the analysis directory.
    KitTestWriteIn(analysisDir(), relative, bytes);
}

std::string Study::nodeText(const std::string& keyword, float statevalue,
                            const std::vector<std::pair<int, std::vector<float>>>& records) const
{
    const std::string v = Real(statevalue);
    // The header repeats the state value five times. Each record line gives its id and then its
    // values.
    std::string s = keyword + " " + v + " " + v + " " + v + " " + v + " " + v + "\n";
    for (const auto& r : records) {
        s += std::to_string(r.first);
        for (float x : r.second)
            s += " " + Real(x);
        s += "\n";
    }
    return s;
}

std::string Study::nodeBinary(const std::string& keyword, int titleWord, int dataWord, int valueWord, float statevalue,
                              const std::string& title,
                              const std::vector<std::pair<int, std::vector<float>>>& records) const
{
    Words w;
    w.swap = swap;
    // The first word is the keyword's length. The keyword is then zero-padded, or cut, so the
    // header spans exactly dataWord words.
    w.I(static_cast<int>(keyword.size()));
    std::string head = keyword;
    head.resize(static_cast<std::size_t>(4 * (dataWord - 1)), '\0');
    w.bytes += head;
    // The title's words, then the state value's word.
    std::string t = title;
    // The title fills words titleWord to dataWord-1. The value word is written afterwards, so a
    // valueWord inside that range replaces part of the title.
    t.resize(static_cast<std::size_t>(4 * (dataWord - titleWord)), ' ');
    w.bytes.replace(static_cast<std::size_t>(4 * titleWord), t.size(), t);
    Words value;
    value.swap = swap;
    value.F(statevalue);
    w.bytes.replace(static_cast<std::size_t>(4 * valueWord), 4, value.bytes);
    // Unlike the text form, each binary record puts its values before its id.
    for (const auto& r : records) {
        for (float x : r.second)
            w.F(x);
        w.I(r.first);
    }
    return w.bytes;
}

} // namespace mectest

#include "kit/formats/mechanica/vdm_RASLib.h"
#include "kit/model/connect/vis_Connect.h"

void MechanicaLibFixture::SetUp()
{
    KitTest::SetUp();
    // Each test gets its own directory, named after the test, so files from one test never mix
    // with another's.
    m_dir = KitTestDirectory(
        (std::string("mechanica_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_lib = vdm_RASLibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    m_type = VDM_RASLIB_TYPE;
    m_fileName = "bracket/static1/bracket.neu";
    // The data-function handle is attached to the library after both are created. TearDown
    // releases them in reverse order before the base teardown.
    vdm_RASLibDataFun(m_lib, m_df);
}

void MechanicaLibFixture::TearDown()
{
    vdm_DataFunEnd(m_df);
    vdm_RASLibEnd(m_lib);
    KitTest::TearDown();
}

mectest::Study MechanicaLibFixture::study()
{
    mectest::Study s;
    s.root = m_dir;
    // Adds one element with id 7 and type 12, nodes from id 1, and does not call assignPNodes. Its
    // text p-file therefore holds the placeholder corners 1 to 8.
    s.addElement(7, 12, 1);
    return s;
}

int MechanicaLibFixture::openStudy(const mectest::Study& s, int options)
{
    // The files must exist before openPath reads the .neu path.
    s.write();
    return openPath(s.neuPath(), options);
}

std::vector<std::string> MechanicaLibFixture::names()
{
    std::vector<std::string> out;
    const int n = numDatasets();
    for (int i = 0; i < n; ++i) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        // Only the names are kept; the dataset's length, shape and type outputs are discarded.
        vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
        out.push_back(name);
    }
    return out;
}

std::vector<int> MechanicaLibFixture::elemNodeIds(int k)
{
    vis_Connect* c = nullptr;
    vdm_RASLibGetConnect(m_lib, &c);
    int n = 0;
    std::vector<int> nodes(4096);
    // Fills a 4096-entry buffer with element k's node indices and trims it to the count returned.
    // Each index is then replaced by the node association that vis_ConnectNodeAssoc returns for
    // it.
    vis_ConnectElemNode(c, k, &n, nodes.data());
    nodes.resize(static_cast<std::size_t>(n));
    for (int& node : nodes) {
        int id = 0;
        vis_ConnectNodeAssoc(c, 10, 1, &node, &id);
        node = id;
    }
    return nodes;
}

void MechanicaLibFixture::expectSlotFailures(const std::vector<KitFailure>& failures)
{
    for (const KitFailure& f : failures) {
        // For each failure: run its call, then expect both the fixture's report and the data
        // function's error code to match the failure's code.
        SCOPED_TRACE(std::string(f.name) + ": " + f.detail);
        f.call();
        expectReport(f.name, f.code, f.detail);
        EXPECT_EQ(vdm_DataFunError(m_df), f.code);
    }
}
