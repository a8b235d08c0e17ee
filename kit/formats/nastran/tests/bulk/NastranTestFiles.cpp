/*
 * Builds small Nastran bulk-data decks as fixed-column text, writes them into a per-test folder
 * and opens them through a data-function interface. It also installs a private card table whose
 * handlers fill the connect object and id tables the way the model builders do. The reader and
 * library fixtures wrap these pieces, and their accessors read back element topology, solution
 * properties, sets and groups from the library object. The one shared state is
 * `g_secondPassCodes`: `NastranLibTest::SetUp` clears it and `TestRecord` appends to it.
 */
#include "kit/formats/nastran/tests/bulk/NastranTestFiles.h"

#include <algorithm>
#include <filesystem>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_SProp.h"

namespace nastest {

std::string Write(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    // Creates the parent of the full path, not just the folder, so a name such as "sub/inc.bdf"
    // gets its sub-folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // EXPECT rather than ASSERT, so a failed write is recorded with its path and the path is still
    // returned.
    EXPECT_TRUE(KitTestWriteFile(path, bytes)) << path;
    return path;
}

std::string Fixed(const std::string& name, const std::vector<std::string>& fields, const std::string& marker, int width)
{
    std::string line = name.substr(0, 8);
    // The name is cut or padded to exactly 8 columns, and each field then to `width`; for example,
    // Fixed("GRID", {"1"}) gives "GRID    1       ".
    line.resize(8, ' ');
    for (const std::string& f : fields) {
        std::string field = f.substr(0, static_cast<std::size_t>(width));
        field.resize(static_cast<std::size_t>(width), ' ');
        line += field;
    }
    if (!marker.empty()) {
        // Eight small fields or four large ones fill exactly 72 columns, so the marker lands in
        // columns 73 onward.
        line.resize(72, ' ');
        line += marker;
    }
    return line;
}

std::string CardText(const std::string& name, const std::vector<std::string>& fields)
{
    std::string out;
    int line = 0;
    for (std::size_t at = 0; at == 0 || at < fields.size(); at += 8, ++line) {
        // `std::min` keeps both iterators inside the vector when `fields` is empty or the last
        // line is short.
        const std::vector<std::string> part(fields.begin() + static_cast<long>(std::min(at, fields.size())),
                                            fields.begin() + static_cast<long>(std::min(at + 8, fields.size())));
        const std::string head = at == 0 ? name : "+C" + std::to_string(line);
        out += Fixed(head, part, at + 8 < fields.size() ? "+C" + std::to_string(line + 1) : "") + "\n";
    }
    return out;
}

std::string Grid(int id, double x, double y, double z, const std::string& cp)
{
    auto real = [](double v) {
        // `to_string` writes six decimals, so cutting to 8 characters gives "1.000000", "16.00000"
        // or "100.0000"; large values lose their fractional digits.
        std::string s = std::to_string(v);
        return s.substr(0, 8);
    };
    // The second field is the coordinate system, left blank unless `cp` is given.
    return Fixed("GRID", {std::to_string(id), cp, real(x), real(y), real(z)}) + "\n";
}

std::string Grids(int n)
{
    std::string out;
    for (int id = 1; id <= n; ++id)
        out += Grid(id, id, id * id, 0.0);
    return out;
}

std::vector<std::string> Ids(int first, int last)
{
    std::vector<std::string> out;
    for (int id = first; id <= last; ++id)
        out.push_back(std::to_string(id));
    return out;
}

// `a` is taken by value, so the caller's vector is left unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void OpenAndEnd(const std::string& deck, bool datasets)
{
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    // The deck is opened only when both objects began, but both End calls below run in either
    // case.
    if (fil && df) {
        vdm_NASFilDataFun(fil, df);
        vdm_DataFunOpen(df, 0, deck.c_str(), VDM_NASFIL_TYPE);
        // Datasets are read only when the open reported no error and the caller asked for them.
        if (vdm_DataFunError(df) == 0 && datasets) {
            int count = 0;
            vdm_DataFunGetNumDatasets(df, &count);
            std::vector<double> buffer;
            for (int i = 0; i < count; ++i) {
                char text[256];
                std::int64_t length = 0;
                int rows = 0, columns = 0, type = 0;
                vdm_DataFunInqDataset(df, i, text, &length, &rows, &columns, &type);
                // A buffer of doubles one longer than the dataset's length leaves room for
                // elements of up to eight bytes each.
                buffer.assign(static_cast<std::size_t>(length) + 1, 0.0);
                vdm_DataFunReadDataset(df, i, buffer.data());
                // The read's error is queried and its value dropped; failures stay in the reports.
                vdm_DataFunError(df);
            }
        }
        vdm_DataFunClose(df);
        vdm_DataFunError(df);
    }
    vdm_DataFunEnd(df);
    vdm_NASFilEnd(fil);
}

} // namespace nastest

namespace {

// Codes handed to `TestRecord`; it is cleared at each library test's SetUp and exposed through
// `NastranTestSecondPassCodes`.
std::vector<int> g_secondPassCodes;

// Grids and elements as the model builders define them: coordinates and user ids by index,
// element nodes given by node id (the driver turns them into indices after the passes).
void TestGrid(vdm_NASFil* fil, int)
{
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    double x[3];
    // The coordinates start at field 2; field 1 (the coordinate system) is passed over.
    vdm_NASFilioFielddv(io, 2, x);
    // The pre-increment numbers nodes from 1, in card order.
    const int index = ++fil->numnodes;
    vis_ConnectSetCoordsdv(fil->connect, index, x);
    vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_USERID, index, id);
    // The user id is kept both as a node association and in `nodeids`, so `nodeIds` can translate
    // indices back to ids.
    vis_IdTranSetId(fil->nodeids, index, id);
}

void AddElement(vdm_NASFil* fil, int shape, int n, bool boundary)
{
    vdm_NASFilio* io = fil->io;
    const int id = vdm_NASFilioFieldi(io, 0);
    // Room for four nodes, so `n` must not exceed 4; the nodes are read from field 2 on.
    int nodes[4];
    for (int k = 0; k < n; ++k)
        nodes[k] = vdm_NASFilioFieldi(io, 2 + k);
    const int index = ++fil->numelems;
    vis_ConnectSetTopology(fil->connect, index, shape, 0, 0, 0);
    vis_ConnectSetElemNode(fil->connect, index, nodes);
    // A boundary element keeps id 0 in `elemids` and gets no user-id association; its id goes to
    // `bndids` at the next `numbnd` position instead.
    if (boundary) {
        vis_IdTranSetId(fil->elemids, index, 0);
        vis_IdTranSetId(fil->bndids, ++fil->numbnd, id);
    } else {
        vis_IdTranSetId(fil->elemids, index, id);
        vis_ConnectSetElemAssoc(fil->connect, VIS_ASSOC_USERID, index, id);
    }
}

void TestQuad(vdm_NASFil* fil, int)
{
    AddElement(fil, VIS_SHAPE_QUAD, 4, false);
}

void TestBoundary(vdm_NASFil* fil, int)
{
    AddElement(fil, VIS_SHAPE_LINE, 2, true);
}

void TestFail(vdm_NASFil* fil, int)
{
    // Setting `ierr` and reporting both let a test see the card's refusal through the error state
    // and through the reports.
    fil->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReport("TestFail", SYS_ERROR_VALUE, "card refused");
}

void TestRecord(vdm_NASFil*, int code)
{
    // The library object is ignored; only the code each call receives is recorded.
    g_secondPassCodes.push_back(code);
}

// Sorted by name.
const vdm_NASFilCard kTestCards[] = {
    {"CBND", 1, TestBoundary, 0, 0}, {"CQUAD4", 1, TestQuad, 3, 0}, {"FAIL", 2, TestFail, 0, 0},
    {"GRID", 1, TestGrid, 0, 0},     {"SECOND", 2, TestRecord, 7, 0}, {"TWICE", 1, TestRecord, 1, 2},
};

} // namespace

std::vector<int>& NastranTestSecondPassCodes()
{
    // Returned by reference so tests can read the calls made during a pass.
    return g_secondPassCodes;
}

// ---------------------------------------------------------------- the reader

void NastranReaderTest::SetUp()
{
    KitTest::SetUp();
    // Each test's name goes into its folder name, so decks from different tests never share a
    // folder.
    m_dir = KitTestDirectory(
        ("nastran_io_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    m_io = vdm_NASFilioBegin();
    ASSERT_NE(m_io, nullptr);
}

void NastranReaderTest::TearDown()
{
    vdm_NASFilioEnd(m_io);
    KitTest::TearDown();
}

int NastranReaderTest::open(const std::string& bytes, const std::string& name)
{
    // The value stays -1 if the open never writes a status.
    int status = -1;
    vdm_NASFilioOpen(m_io, nastest::Write(m_dir, name, bytes).c_str(), &status);
    return status;
}

nastest::Card NastranReaderTest::collected()
{
    nastest::Card card;
    char text[VDM_NASFILIO_CARDNAME];
    vdm_NASFilioGetCardName(m_io, text);
    card.name = text;
    vdm_NASFilioGetLineNumber(m_io, 2, &card.line);
    // Every field is collected as text, whatever type the card defines for it.
    for (int i = 0; i < vdm_NASFilioNumFields(m_io); ++i)
        card.fields.emplace_back(vdm_NASFilioFieldc(m_io, i));
    return card;
}

std::vector<nastest::Card> NastranReaderTest::cards(bool readFirst, const std::string& includes)
{
    std::vector<nastest::Card> out;
    // Reading the first line is what starts the loop's card reads at the top of the deck.
    if (readFirst)
        vdm_NASFilioReadLine(m_io);
    while (!vdm_NASFilioIsEnd(m_io) && m_io->ierr == 0) {
        // A comment line is read past without being collected.
        if (vdm_NASFilioIsComment(m_io)) {
            vdm_NASFilioReadCard(m_io);
            continue;
        }
        // Fields are cleared before each card so none carry over from the previous one.
        vdm_NASFilioClearFields(m_io);
        vdm_NASFilioReadCard(m_io);
        out.push_back(collected());
        if (out.back().name != "INCLUDE")
            continue;
        if (!includes.empty()) {
            std::string name = out.back().fields.at(0);
            // Drops the first and last characters, the delimiters around the file name; `at(0)`
            // throws when an INCLUDE line has no field.
            name = name.substr(1, name.size() - 2);
            int status = -1;
            vdm_NASFilioOpen(m_io, (includes + name).c_str(), &status);
            EXPECT_EQ(status, 0) << name;
        }
        // Reads the next line, from the included file when one was opened, so the next card read
        // starts on a fresh line.
        vdm_NASFilioReadLine(m_io);
    }
    return out;
}

// ---------------------------------------------------------------- the library

void NastranLibTest::SetUp()
{
    KitTest::SetUp();
    m_dir = KitTestDirectory(
        ("nastran_lib_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    m_fileName = "deck.bdf";
    m_type = VDM_NASFIL_TYPE;
    m_fil = vdm_NASFilBegin();
    ASSERT_NE(m_fil, nullptr);
    m_df = vdm_DataFunBegin();
    vdm_NASFilDataFun(m_fil, m_df);
    // Clearing here makes each test see only its own second-pass calls.
    g_secondPassCodes.clear();
}

void NastranLibTest::TearDown()
{
    // Ends the objects in the reverse of the order they began.
    vdm_DataFunEnd(m_df);
    vdm_NASFilEnd(m_fil);
    KitTest::TearDown();
}

int NastranLibTest::elemAssoc(int type, int e)
{
    // -999 stays when the element has no association of that type.
    int value = -999;
    vis_ConnectElemAssoc(m_fil->connect, type, 1, &e, &value);
    return value;
}

std::vector<int> NastranLibTest::topology(int e)
{
    std::vector<int> t(4);
    // The four outputs are shape, maxi, maxj and maxk, in that order.
    vis_ConnectTopology(m_fil->connect, e, &t[0], &t[1], &t[2], &t[3]);
    return t;
}

std::vector<int> NastranLibTest::nodeIds(int e)
{
    int n = 0;
    // Room for 64 nodes, then shrunk to the count the element reports.
    std::vector<int> list(64);
    vis_ConnectElemNode(m_fil->connect, e, &n, list.data());
    list.resize(static_cast<std::size_t>(n));
    for (int& v : list)
        vis_IdTranGetId(m_fil->nodeids, v, &v);
    return list;
}

void NastranLibTest::useTestCards()
{
    // The table has static storage, so it outlives the library object that points at it.
    m_fil->cards = kTestCards;
    m_fil->numcards = static_cast<int>(sizeof kTestCards / sizeof kTestCards[0]);
}

std::string NastranLibTest::uninterpreted()
{
    std::string out;
    // Positions count from 1 until the library reports no entry there.
    for (int n = 1;; ++n) {
        int code = 0, line = 0;
        const char *text = nullptr, *name = nullptr;
        if (!vdm_NASFil_Uninterpreted(m_fil, n, &code, &line, &text, &name))
            break;
        out += std::to_string(code) + " " + std::to_string(line) + " " + name + "|" + text + "\n";
    }
    return out;
}

vis_SProp* NastranLibTest::sprop(int position)
{
    void* object = nullptr;
    // `object` stays null when the list holds nothing at that position.
    vsy_ListGet(m_fil->sprops, position, &object);
    return static_cast<vis_SProp*>(object);
}

int NastranLibTest::spropInt(int position, int type)
{
    // The -999 sentinels here and below mark a missing property or value.
    int value = -999;
    if (vis_SProp* s = sprop(position))
        vis_SPropValueInteger(s, type, &value);
    return value;
}

double NastranLibTest::spropReal(int position, int type)
{
    double value = -999.0;
    if (vis_SProp* s = sprop(position))
        vis_SPropValueDouble(s, type, &value);
    return value;
}

std::string NastranLibTest::spropText(int position, int type)
{
    char text[256] = "";
    if (vis_SProp* s = sprop(position))
        vis_SPropValueString(s, type, text);
    return text;
}

std::vector<int> NastranLibTest::spropInts(int position, int type, int n)
{
    // The vector must already hold as many values as the property stores, since all of them are
    // written into it.
    std::vector<int> values(static_cast<std::size_t>(n), -999);
    if (vis_SProp* s = sprop(position))
        vis_SPropValueInteger(s, type, values.data());
    return values;
}

namespace {

std::vector<int> Ids(vis_IdTran* ids)
{
    std::vector<int> out;
    // An absent set or group gives an empty list.
    if (!ids)
        return out;
    int n = 0;
    vis_IdTranCount(ids, 0, &n);
    // Ids are stored at positions 1 to n.
    for (int i = 1; i <= n; ++i) {
        int id = 0;
        vis_IdTranGetId(ids, i, &id);
        out.push_back(id);
    }
    return out;
}

vis_IdTran* Lookup(vsy_HashTable* table, int number)
{
    void* object = nullptr;
    // The result is null when the number has no entry.
    vsy_HashTableLookup(table, number, &object);
    return static_cast<vis_IdTran*>(object);
}

} // namespace

std::vector<int> NastranLibTest::set(int number)
{
    return Ids(Lookup(m_fil->sets, number));
}

std::vector<int> NastranLibTest::group(bool elements, int number)
{
    // The flag chooses between the element and node group tables.
    return Ids(Lookup(elements ? m_fil->elemgroups : m_fil->nodegroups, number));
}

std::string NastranLibTest::groupName(bool elements, int number)
{
    vis_IdTran* g = Lookup(elements ? m_fil->elemgroups : m_fil->nodegroups, number);
    // The name stays empty when no such group exists.
    char name[256] = "";
    if (g)
        vis_IdTranGetName(g, name);
    return name;
}

