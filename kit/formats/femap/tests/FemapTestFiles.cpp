/*
 * Writes neutral-file text for the tests block by block and provides the fixture helpers that
 * query an open FEMAP library. Neu::block wraps lines between marker lines and an id line and
 * appends them to text. The static element, vector and outset builders only return record lines,
 * which the caller passes to block with 404, 451 or 450. The fixture creates the library, binds it
 * to its own interface object in SetUp, and frees both in TearDown. The helpers read counts,
 * connectivity, attributes and datasets either through that interface object or straight from the
 * library's members.
 */
#include "kit/formats/femap/tests/FemapTestFiles.h"

#include <cmath>
#include <cstdio>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/model/connect/vis_Connect.h"

namespace neutest {

void Neu::block(int id, const std::vector<std::string>& lines)
{
    char head[32];
    // "%6d" right-aligns the id in six columns, so 404 becomes "   404" on its own line after the
    // opening marker.
    std::snprintf(head, sizeof head, "   -1\n%6d\n", id);
    text += head;
    for (const std::string& line : lines)
        text += line + "\n";
    text += "   -1\n";
}

void Neu::header(const std::string& title, const std::string& version)
{
    // The version line ends with a comma; the sample test reads the version from the first field
    // of this second line.
    block(100, {title, version + ","});
}

void Neu::nodes(const std::vector<Node>& nodes)
{
    std::vector<std::string> lines;
    for (const Node& n : nodes) {
        char line[256];
        // Each node line has eleven leading fields (id, the two systems, then fixed values), so x,
        // y and z are fields 11, 12 and 13. "%.9g" keeps nine significant digits.
        std::snprintf(line, sizeof line, "%d,%d,%d,1,46,0,0,0,0,0,0,%.9g,%.9g,%.9g,0,", n.id, n.defsys, n.outsys, n.x,
                      n.y, n.z);
        lines.push_back(line);
    }
    block(403, lines);
}

std::vector<std::string> Neu::element(int id, int prop, int type, int topology, const std::vector<int>& slots,
                                      const std::vector<std::vector<int>>& lists, double version)
{
    std::vector<std::string> out;
    // The first record line carries id, 124, property, type and topology, followed by fixed zeros.
    out.push_back(std::to_string(id) + ",124," + std::to_string(prop) + "," + std::to_string(type) + "," +
                  std::to_string(topology) + ",1,0,0,0,0,0,0,");
    // Twenty node slots are written as two lines of ten, and unused slots become 0. Cube's eight
    // nodes give "11,…,18,0,0," and then a line of ten zeros.
    for (int part = 0; part < 2; ++part) {
        std::string line;
        for (int k = 0; k < 10; ++k) {
            const std::size_t s = static_cast<std::size_t>(10 * part + k);
            line += std::to_string(s < slots.size() ? slots[s] : 0) + ",";
        }
        out.push_back(line);
    }
    // Three lines of zeros follow, which makes seven lines per record when there are no lists (1 +
    // 2 + 3 + 1). The sample test steps through records by seven lines on that basis.
    out.push_back("0.,0.,0.,");
    out.push_back("0.,0.,0.,");
    out.push_back("0.,0.,0.,");
    int flags[4] = {0, 0, 0, 0};
    // At most four lists get a flag, 1 when the list is non-empty.
    for (std::size_t l = 0; l < lists.size() && l < 4; ++l)
        flags[l] = lists[l].empty() ? 0 : 1;
    std::string line;
    // Below version 11.2 the flags follow twelve zeros; from 11.2 on they follow thirteen.
    if (version < 11.2) {
        line = "0,0,0,0,0,0,0,0,0,0,0,0,";
        for (int f : flags)
            line += std::to_string(f) + ",";
    } else {
        line = "0,0,0,0,0,0,0,0,0,0,0,0,0,";
        for (int f : flags)
            line += std::to_string(f) + ",";
    }
    out.push_back(line);
    // Each non-empty list follows as one node per line, closed by "-1,".
    for (const std::vector<int>& list : lists) {
        if (list.empty())
            continue;
        for (int node : list)
            out.push_back(std::to_string(node) + ",");
        out.push_back("-1,");
    }
    return out;
}

std::vector<std::string> Neu::vector(int set, int id, const std::string& title, const std::vector<int>& comps,
                                     int enttype, const std::vector<std::pair<int, double>>& data, int direction,
                                     double version)
{
    std::vector<std::string> out;
    out.push_back(std::to_string(set) + "," + std::to_string(id) + ",1,");
    out.push_back(title);
    out.push_back("0.,0.,0.,");
    // The twenty component ids are written as two lines of ten, padded with 0.
    for (int part = 0; part < 2; ++part) {
        std::string line;
        for (int k = 0; k < 10; ++k) {
            const std::size_t s = static_cast<std::size_t>(10 * part + k);
            line += std::to_string(s < comps.size() ? comps[s] : 0) + ",";
        }
        out.push_back(line);
    }
    // From version 10.0 on, one extra line comes before the entity-type line, so the data lines
    // start one line later.
    if (version >= 10.0)
        out.push_back("0,0,");
    out.push_back("0,0,3," + std::to_string(enttype) + ",");
    out.push_back("0," + std::to_string(direction) + ",1,");
    for (const auto& d : data) {
        char line[96];
        // One "id,value," line per datum, closed by "-1,0.,".
        std::snprintf(line, sizeof line, "%d,%.9g,", d.first, d.second);
        out.push_back(line);
    }
    out.push_back("-1,0.,");
    return out;
}

std::vector<std::string> Neu::outset(int id, const std::string& title, int analysis, double value, double version)
{
    char v[64];
    std::snprintf(v, sizeof v, "%.9g,", value);
    // Six lines: the id, the title, the analysis type, the value, "1," and a note. From version
    // 11.0 on a seventh line follows.
    std::vector<std::string> out = {std::to_string(id) + ",", title, "0," + std::to_string(analysis) + ",", v, "1,",
                                    "a note"};
    if (version >= 11.0)
        out.push_back("0,");
    return out;
}

Neu Cube()
{
    Neu neu;
    neu.header("Cube", "8.2");
    // The positional initializers set id, x, y and z, leaving both systems at 0. Node ids run from
    // 11 to 18, so they differ from positions 1 to 8.
    neu.nodes({{11, 0, 0, 0}, {12, 1, 0, 0}, {13, 1, 1, 0}, {14, 0, 1, 0}, {15, 0, 0, 1}, {16, 1, 0, 1},
               {17, 1, 1, 1}, {18, 0, 1, 1}});
    neu.block(404, Neu::element(7, 1, 25, 8, {11, 12, 13, 14, 15, 16, 17, 18}));
    return neu;
}

} // namespace neutest

void FemapLibFixture::SetUp()
{
    KitTest::SetUp();
    // Each test gets its own directory named "femap_" plus the test's name.
    m_dir = KitTestDirectory(
        (std::string("femap_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_lib = vdm_FEMAPLibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    m_type = VDM_FEMAPLIB_TYPE;
    m_fileName = "model.neu";
    // Installs the library's slot functions in m_df, so the calls made through m_df reach m_lib.
    vdm_FEMAPLibDataFun(m_lib, m_df);
}

void FemapLibFixture::TearDown()
{
    // Frees in the reverse order of SetUp: the interface object first, then the library.
    vdm_DataFunEnd(m_df);
    vdm_FEMAPLibEnd(m_lib);
    KitTest::TearDown();
}

int FemapLibFixture::numEntities(int type)
{
    // Stays -1 when the library does not set the count; the library leaves it unset for entity
    // types other than 1 and 4.
    int n = -1;
    vdm_DataFunGetNumEntities(m_df, type, &n);
    return n;
}

vis_Connect* FemapLibFixture::connect()
{
    // Reset sets this pointer to null, so it is only valid while a file is open.
    return m_lib->connect;
}

std::vector<int> FemapLibFixture::elemNodes(int e)
{
    int n = 0;
    vis_ConnectNumElemNode(connect(), e, &n);
    // The count is asked for first. A zero or negative count gives an empty vector without the
    // second call.
    std::vector<int> nodes(static_cast<std::size_t>(n > 0 ? n : 0));
    if (n > 0)
        vis_ConnectElemNode(connect(), e, &n, nodes.data());
    return nodes;
}

int FemapLibFixture::elemAssoc(int type, int e)
{
    int value = 0;
    vis_ConnectElemAssoc(connect(), type, 1, &e, &value);
    return value;
}

int FemapLibFixture::nodeAssoc(int type, int n)
{
    int value = 0;
    vis_ConnectNodeAssoc(connect(), type, 1, &n, &value);
    return value;
}

std::vector<double> FemapLibFixture::coords(int n)
{
    std::vector<double> x(3);
    // Fills the three coordinates of the single node n.
    vis_ConnectCoordsdv(connect(), 1, &n, x.data());
    return x;
}

std::vector<std::string> FemapLibFixture::results()
{
    std::vector<std::string> out;
    for (int i = 0; i < numDatasets(); ++i) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(m_lib->library, i, &ds);
        void* pointer = nullptr;
        vdm_DatasetGetUserPtr(ds, &pointer);
        // Only datasets with a user pointer are results; ReadOwn sends those same datasets to the
        // result reader.
        if (!pointer)
            continue;
        char name[256];
        vdm_DatasetGetName(ds, name);
        out.push_back(name);
    }
    return out;
}

std::vector<float> FemapLibFixture::floats(const std::string& name)
{
    const int index = datasetIndex(name);
    if (index < 0)
        return {};
    char dsname[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, index, dsname, &length, &rows, &columns, &type);
    // Datasets of type 6 are read as twice their stated length.
    if (type == 6)
        length *= 2;
    // Four sentinel floats follow the data. For a length of 10, positions 10 to 13 must still hold
    // -12345 after the read, or the test fails.
    std::vector<float> out(static_cast<std::size_t>(length) + 4, -12345.0f);
    vdm_DataFunReadDataset(m_df, index, out.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
    for (std::size_t k = static_cast<std::size_t>(length); k < out.size(); ++k)
        EXPECT_EQ(out[k], -12345.0f) << name << " written beyond its length";
    out.resize(static_cast<std::size_t>(length));
    return out;
}

float FemapLibFixture::real(const std::string& dataset, const std::string& name)
{
    const int index = datasetIndex(dataset);
    int count = 0;
    vdm_LibraryGetNumAttributes(m_lib->library, index, &count);
    for (int a = 0; a < count; ++a) {
        char attname[256] = "";
        int length = 0, type = 0;
        vdm_LibraryInqAttribute(m_lib->library, index, a, attname, &length, &type);
        // Only an attribute of type 2 with exactly this name matches; when nothing matches, the
        // result is NaN.
        if (name == attname && type == 2) {
            float value = 0.0f;
            vdm_LibraryGetAttValue(m_lib->library, index, a, &value);
            return value;
        }
    }
    return std::nanf("");
}
