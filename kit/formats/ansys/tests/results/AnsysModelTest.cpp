// The model of ANSYS result files: headers and tables by release, node rotations, element
// topologies and degenerate forms, property numbers, components, sections, materials,
// cyclic groups, shell thickness and orientation, the model datasets, the checks of counts
// read from the file, and the models of the real result files against the test's own
// reading of their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"
#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"
#include "kit/formats/ansys/vdm_ANSLibDegenerate.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/tests/KitTestSupport.h"

namespace ansys_model_test {

namespace {

using namespace anstest;

// Fixture that holds one library and its data function for each test. Every open ends the previous
// pair first, and the helpers below read the result through the library's connect object, id
// tables and hash tables, so expectations can be written in the file's own node and element
// numbers.
class AnsysModelTest : public KitTest
{
protected:
    // The test directory is named after the running test, so the files each test writes, such as
    // model.rst, are kept apart from those of the other tests.
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_model_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
    }
    // Ends any open library and data function before the base teardown runs, so nothing opened by
    // the test outlives it.
    void TearDown() override
    {
        close();
        KitTest::TearDown();
    }
    // Safe to call twice. Both pointers are nulled after ending, and this runs from openPath
    // before every open as well as from TearDown.
    void close()
    {
        // The data function is ended before the library it was bound to in openPath, the reverse
        // of the order they were begun.
        if (m_df)
            vdm_DataFunEnd(m_df);
        if (m_lib)
            vdm_ANSLibEnd(m_lib);
        m_df = nullptr;
        m_lib = nullptr;
    }
    // Writes the file and opens it in a new library; the open's error code.
    int open(const ModelFile& m, const char* name = "model.rst")
    {
        // With the default name, each open in one test overwrites the same file, so a later model
        // replaces an earlier one on disk.
        const std::string path = m_dir + "/" + name;
        // EXPECT rather than ASSERT: a failed write still goes on to the open, whose error code
        // then shows the failure too.
        EXPECT_TRUE(WriteFile(path, m.build()));
        return openPath(path);
    }
    // Opens an existing file as an ANSYS result file through a fresh library and returns the data
    // function's error code: 0 on success, or a SYS_ERROR value the tests compare against.
    int openPath(const std::string& path)
    {
        // Starts from a fresh library each time, so no table or count from an earlier open in the
        // same test carries over.
        close();
        m_lib = vdm_ANSLibBegin();
        m_df = vdm_DataFunBegin();
        // The library's functions are bound into the data function before the open, so the open
        // and every later dataset read go through the ANSYS reader.
        vdm_ANSLibDataFun(m_lib, m_df);
        vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_ANSLIB_RST);
        return vdm_DataFunError(m_df);
    }
    vis_Connect* connect() const { return m_lib->connect; }
    // One element's association of the given type. v starts at 0, and the tests compare it with
    // their expected values.
    int elemAssoc(int type, int e) const
    {
        int v = 0;
        vis_ConnectElemAssoc(m_lib->connect, type, 1, &e, &v);
        return v;
    }
    // The node counterpart of elemAssoc, for one node index.
    int nodeAssoc(int type, int n) const
    {
        int v = 0;
        vis_ConnectNodeAssoc(m_lib->connect, type, 1, &n, &v);
        return v;
    }
    // An element's topology (shape, maxi, maxj, maxk) and its node numbers.
    std::vector<int> topology(int e) const
    {
        int s = 0, i = 0, j = 0, k = 0;
        vis_ConnectTopology(m_lib->connect, e, &s, &i, &j, &k);
        return {s, i, j, k};
    }
    // Node indices from the connect object, turned back into the file's node numbers so a case can
    // list them as it built them.
    std::vector<int> nodeNumbers(int e) const
    {
        int n = 0;
        // The buffer holds 64 entries, more than the 20 of the largest element in these tests. The
        // vector is cut to the element's real count afterwards.
        std::vector<int> nodes(64);
        vis_ConnectElemNode(m_lib->connect, e, &n, nodes.data());
        nodes.resize(static_cast<std::size_t>(n));
        for (int& node : nodes)
            vis_IdTranGetId(m_lib->nodeids, node, &node);
        return nodes;
    }
    // A dataset by name: its index, or -1.
    int dataset(const std::string& name) const
    {
        int n = 0;
        vdm_LibraryGetNumDataset(m_lib->library, &n);
        for (int i = 0; i < n; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(m_lib->library, i, &d);
            char text[VDM_DATASET_NAME];
            vdm_DatasetGetName(d, text);
            if (name == text)
                return i;
        }
        return -1;
    }
    // Reads a whole dataset as values of T. The caller picks int, float or double to match what
    // the dataset holds. The vector is sized by the inquired length, so it holds every value.
    template <typename T> std::vector<T> read(const std::string& name)
    {
        const int index = dataset(name);
        EXPECT_GE(index, 0) << name;
        // A missing dataset has already failed the expectation above, so an empty vector is
        // returned instead of reading at index -1.
        if (index < 0)
            return {};
        char text[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, text, &length, &rows, &columns, &type);
        std::vector<T> values(static_cast<std::size_t>(length));
        vdm_DataFunReadDataset(m_df, index, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        return values;
    }
    // A group by number from a node or element group table. value starts null, so a number the
    // table lacks gives null, which the component test relies on.
    vis_IdTran* group(vsy_HashTable* table, int number) const
    {
        void* value = nullptr;
        vsy_HashTableLookup(table, number, &value);
        return static_cast<vis_IdTran*>(value);
    }
    // The ids of a group in order. Positions run from 1 to the count, so position i lands at out[i
    // - 1].
    std::vector<int> ids(vis_IdTran* t) const
    {
        int n = 0;
        vis_IdTranCount(t, 0, &n);
        std::vector<int> out(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i)
            vis_IdTranGetId(t, i, &out[static_cast<std::size_t>(i - 1)]);
        return out;
    }
    // An element's values under one element-data key. The result is empty when the library made no
    // data for that key, and otherwise sized by the length the element data reports for element e.
    std::vector<double> elemValues(int key, int e) const
    {
        void* value = nullptr;
        vsy_HashTableLookup(m_lib->elemdata, key, &value);
        if (!value)
            return {};
        vis_ElemDat* d = static_cast<vis_ElemDat*>(value);
        std::vector<double> out(static_cast<std::size_t>(vis_ElemDat_Length(d, e, 1)));
        vis_ElemDatDatadv(d, e, 1, out.data());
        return out;
    }

    // Directory for the files of this test, set in SetUp.
    std::string m_dir;
    // The open library, or null between opens. Tests read its fields and tables directly, and some
    // change its types before calling its layout functions.
    vdm_ANSLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};

// A unit cube of eight nodes 1 .. 8 (x from bit 0, y bit 1, z bit 2 of the number - 1).
void Cube(ModelFile& m, int first = 1)
{
    for (int k = 0; k < 8; ++k)
        m.node(first + k, k & 1, (k >> 1) & 1, k >> 2);
}

// The same single-brick model is written under four releases and must read the same, apart from
// the release text in the header.
TEST_F(AnsysModelTest, HeadersTablesAndGlobalValues)
{
    for (const char* release : {"19.2", "5.4", "8.5", "13.0"}) {
        SCOPED_TRACE(release);
        ModelFile m(release);
        m.title = "Bracket under load";
        m.units = 6;
        m.analysis = 2;
        m.dofs = {1, 2, 3, 4, 5, 6};
        m.type(1, 185);
        Cube(m);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 101);
        m.last().material = 3;
        m.last().real = 0;
        // ASSERT: a failed open ends the test here, so nothing below reads a library with no
        // model.
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->numnodes, 8);
        EXPECT_EQ(m_lib->numelems, 1);
        EXPECT_EQ(m_lib->numdofs, 6);
        EXPECT_EQ(m_lib->analysis, 2);
        EXPECT_EQ(m_lib->physics, 1);
        EXPECT_STREQ(m_lib->title, "Bracket under load");
        EXPECT_STREQ(m_lib->timetext, "93015");
        EXPECT_STREQ(m_lib->datetext, "20240131");
        EXPECT_EQ(m_lib->maxsets, 10);
        // The routine map is indexed by the routine less one: routine 185 sits at index 184 and
        // holds type 1.
        EXPECT_EQ(m_lib->routinemap[184], 1);
        // The element: its number (word 3 up to release 5.4), class, material, type, name.
        int id = 0;
        vis_IdTranGetId(m_lib->elemids, 1, &id);
        EXPECT_EQ(id, 101);
        EXPECT_EQ(elemAssoc(10, 1), 101);
        EXPECT_EQ(elemAssoc(0, 1), 1);
        EXPECT_EQ(elemAssoc(1, 1), 3);
        EXPECT_EQ(elemAssoc(8, 1), 1);
        char name[9] = {};
        // The element's name comes as two integers, whose eight bytes are copied into a zeroed
        // buffer of nine, so name[8] stays the terminator.
        const int halves[2] = {elemAssoc(31, 1), elemAssoc(32, 1)};
        std::memcpy(name, halves, 8);
        EXPECT_STREQ(name, "SOLID185");
        EXPECT_EQ(topology(1), (std::vector<int>{7, 2, 0, 0}));
        EXPECT_EQ(nodeNumbers(1), (std::vector<int>{1, 2, 4, 3, 5, 6, 8, 7}));
        double x[3] = {};
        const int node = 8;
        vis_ConnectCoordsdv(connect(), 1, &node, x);
        // Node 8 is k = 7 of Cube, at (1, 1, 1), so the coordinates sum to exactly 3.
        EXPECT_EQ(x[0] + x[1] + x[2], 3.0);
        EXPECT_EQ(nodeAssoc(10, 8), 8);

        // Global values, units, the two systems made when the file has none.
        char text[81] = {};
        vis_GPropValueString(m_lib->gprop, 3, text);
        EXPECT_STREQ(text, "Bracket under load");
        vis_GPropValueString(m_lib->gprop, 5, text);
        EXPECT_STREQ(text, "ANSYS");
        // The release text as the header holds it, four characters right-aligned.
        const std::string four = std::string(4 - std::strlen(release), ' ') + release;
        vis_GPropValueString(m_lib->gprop, 6, text);
        EXPECT_EQ(std::string(text), four);
        int code = 0;
        vis_UnitsGetBase(m_lib->units, 1, &code);
        EXPECT_EQ(code, 3);
        vis_UnitsGetBase(m_lib->units, 2, &code);
        EXPECT_EQ(code, 105);
        vis_UnitsGetBase(m_lib->units, 4, &code);
        EXPECT_EQ(code, 302);
        int systems = 0;
        vsy_HashTableCount(m_lib->coordsys, &systems);
        EXPECT_EQ(systems, 2);
        // With only the two systems made by the library, the highest system number is 2.
        EXPECT_EQ(m_lib->maxcsys, 2);

        // The model datasets read back.
        const std::vector<int> params = read<int>("PARAMETER.INT.T");
        // The first and second entries match the node and element counts checked above (8 and 1),
        // and the fourth matches the six degrees of freedom.
        ASSERT_EQ(params.size(), 200u);
        EXPECT_EQ(params[0], 8);
        EXPECT_EQ(params[1], 1);
        EXPECT_EQ(params[2], 3);
        EXPECT_EQ(params[3], 6);
        EXPECT_EQ(params[8], 1);
        EXPECT_EQ(params[9], 2);
        EXPECT_EQ(params[13], 16);
        const std::vector<int> hol = read<int>("PARAMETER.HOL.T");
        // The text values come packed in integers. Read as bytes, the title starts at byte 0, then
        // come "ANSYS" at 80, the release at 96, and the two header texts at 112 and 128.
        const char* bytes = reinterpret_cast<const char*>(hol.data());
        EXPECT_STREQ(bytes, "Bracket under load");
        EXPECT_STREQ(bytes + 80, "ANSYS");
        EXPECT_EQ(std::string(bytes + 96), four);
        EXPECT_STREQ(bytes + 112, "93015");
        EXPECT_STREQ(bytes + 128, "20240131");
        const std::vector<float> coords = read<float>("X.N");
        // 8 nodes of 3 coordinates each. Entry 3 x 7 + 2 is the z of the eighth node, 1 in the
        // cube.
        ASSERT_EQ(coords.size(), 24u);
        EXPECT_EQ(coords[3 * 7 + 2], 1.0f);
        EXPECT_EQ(read<int>("EID.E"), std::vector<int>{101});
        EXPECT_GE(dataset("CSYS.T"), 0);
        EXPECT_GE(dataset("UNITS.T"), 0);
        EXPECT_GE(dataset("GLOB.T"), 0);
        // A model whose only element is a solid makes no thickness dataset.
        // SectionsAndShellThickness shows it made once shells are present.
        EXPECT_EQ(dataset("THICKNESS.EL"), -1);
        expectNoReport();
    }
}

TEST_F(AnsysModelTest, FilesWithoutAModelAndCountsBeyondTheFile)
{
    // A valid single-brick model, first written with its geometry left out.
    ModelFile m;
    m.type(1, 185);
    Cube(m);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    m.noGeometry = true;
    EXPECT_EQ(open(m), SYS_ERROR_OPERATION);
    expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_OPERATION, "No nodes or elements defined");
    EXPECT_EQ(m_lib->opentype, VDM_ANSLIB_RST); // open, with what was defined

    // Counts that no file of this size holds end the open before anything is sized.
    const struct {
        // Which header is patched. The word offset counts from the header's first data word, and
        // detail is the text the report must carry.
        int record; // 1 results header, 2 geometry header
        int word;
        int value;
        const char* detail;
    } counts[] = {
        {1, 2, 1 << 30, "Node count= 1073741824 does not fit the file"},
        {1, 6, -5, "Element count= -5 does not fit the file"},
        {1, 3, 1 << 29, "Set count= 536870912 does not fit the file"},
        {2, 3, 1 << 28, "Node count= 268435456 does not fit the file"},
        {2, 1, 1 << 27, "Element type count= 134217728 does not fit the file"},
    };
    // The same model with its geometry is the base that every count case patches one word of.
    m.noGeometry = false;
    const std::string good = m.build();
    for (const auto& c : counts) {
        SCOPED_TRACE(c.detail);
        std::string bytes = good;
        // The results header is the second record (after the 100 words of the first); the
        // geometry header's position is its word 15.
        const std::int64_t results = 100 + 3;
        // For the geometry header, word 15 of the results header gives its position. Data words
        // begin two words after a record's start, hence results + 2 + 15.
        const std::int64_t at = c.record == 1 ? results : WordAt(bytes, 4 * (results + 2 + 15));
        const std::int32_t v = c.value;
        // The patch goes in at byte 4 x (at + 2 + word). Example: the results node count, word 2,
        // is word 107, at byte 428.
        bytes.replace(static_cast<std::size_t>(4 * (at + 2 + c.word)), 4, reinterpret_cast<const char*>(&v), 4);
        ASSERT_TRUE(WriteFile(m_dir + "/bad.rst", bytes));
        // Each count is refused with a format error, and the report names the count and its value.
        EXPECT_EQ(openPath(m_dir + "/bad.rst"), SYS_ERROR_FORMAT);
        expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_FORMAT, c.detail);
    }
}

TEST_F(AnsysModelTest, TheRelease81LayoutOfALaterRelease)
{
    // A 20-word geometry header: 32-bit positions, one node record, whatever the release.
    ModelFile m("19.2");
    // A 20-word geometry header is enough for the library to take the older layout, which it
    // records as release10 = 81 despite the file's 19.2.
    m.geometryWords = 20;
    m.type(1, 185);
    Cube(m);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->release10, 81);
    EXPECT_EQ(m_lib->numnodes, 8);
    EXPECT_EQ(nodeNumbers(1), (std::vector<int>{1, 2, 4, 3, 5, 6, 8, 7}));
}

// Nodes with the same nonzero rotation share one created system, numbered above every system the
// file defines. The run is done without and with file systems, to show that the start number
// moves.
TEST_F(AnsysModelTest, NodeRotationsShareCoordinateSystems)
{
    for (const bool withSystems : {false, true}) {
        SCOPED_TRACE(withSystems);
        ModelFile m;
        if (withSystems) {
            const double origin[3] = {1, 2, 3};
            const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
            m.system(5, 1, origin, cosines);
            m.system(12, 0, origin, cosines);
        }
        m.type(1, 185);
        m.node(1, 0, 0, 0);
        // Node 2 gives angles explicitly, but all zero, so it is treated like node 1, which gives
        // none.
        m.node(2, 1, 0, 0, 0, 0, 0);
        m.node(3, 1, 1, 0, 90, 0, 0);
        m.node(4, 0, 1, 0, 90, 0, 0);
        m.node(5, 0, 0, 1, 0, 30, 0);
        m.node(6, 1, 0, 1);
        m.node(7, 1, 1, 1);
        m.node(8, 0, 1, 1);
        m.element(1, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        // Without file systems the library makes systems 1 and 2, so created systems start at 3.
        // With file systems 5 and 12 they start at 13.
        const int first = withSystems ? 13 : 3; // one above the highest file system
        EXPECT_EQ(nodeAssoc(4, 1), 0);
        EXPECT_EQ(nodeAssoc(4, 2), 0); // (0, 0, 0): no system
        EXPECT_EQ(nodeAssoc(4, 3), first);
        EXPECT_EQ(nodeAssoc(4, 4), first);
        // Node 5's rotation (0, 30, 0) differs from that of nodes 3 and 4, so it gets the next
        // number, which is also the highest system.
        EXPECT_EQ(nodeAssoc(4, 5), first + 1);
        EXPECT_EQ(m_lib->maxcsys, first + 1);
        void* value = nullptr;
        vsy_HashTableLookup(m_lib->coordsys, first, &value);
        ASSERT_NE(value, nullptr);
        double origin[3], cosines[9];
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(value), origin, cosines);
        // A rotation of 90 degrees about z: the local x axis is the global y axis.
        EXPECT_NEAR(cosines[0], 0, 1e-12);
        EXPECT_NEAR(cosines[1], 1, 1e-12);
        EXPECT_NEAR(cosines[3], -1, 1e-12);
        EXPECT_NEAR(cosines[8], 1, 1e-12);
        // The rotated nodes' angles are kept, and the nodes flagged.
        ASSERT_NE(m_lib->rotstate, nullptr);
        int flagged = 0, sub = 0;
        vis_GroupCount(m_lib->rotgroup, &flagged, &sub);
        // Nodes 3, 4 and 5 are flagged. Node 2, with all angles zero, is not.
        EXPECT_EQ(flagged, 3);
        if (withSystems) {
            vsy_HashTableLookup(m_lib->coordsys, 5, &value);
            ASSERT_NE(value, nullptr);
            // File system type 1 reads back as kit type 2, and the origin is kept as given.
            EXPECT_EQ(static_cast<vis_CoordSys*>(value)->type, 2); // cylindrical
            vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(value), origin, cosines);
            EXPECT_EQ(origin[2], 3);
        }
        EXPECT_GE(dataset("DOF.CID.N"), 0);
    }
}

// Each case writes one element as the file holds it, with repeated or zero node words. The kit
// must then show the collapsed shape and only the distinct, nonzero nodes in its own order.
TEST_F(AnsysModelTest, DegenerateFormsOfElements)
{
    // Routine, node words and the element's nodes as the file holds them; the kit topology
    // and node numbers.
    const struct {
        const char* what;
        int routine;
        std::vector<int> keys;
        std::vector<int> nodes;
        std::vector<int> topology;
        std::vector<int> kit;
    } cases[] = {
        {"brick", 185, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"tetrahedron", 185, {}, {1, 2, 3, 3, 5, 5, 5, 5}, {4, 2, 0, 0}, {1, 2, 3, 5}},
        {"pyramid", 185, {}, {1, 2, 3, 4, 5, 5, 5, 5}, {5, 2, 0, 0}, {1, 2, 3, 4, 5}},
        {"wedge", 185, {}, {1, 2, 3, 3, 5, 6, 7, 7}, {6, 2, 0, 0}, {1, 2, 3, 5, 6, 7}},
        {"20-node tetrahedron",
         186,
         {},
         {1, 2, 3, 3, 5, 5, 5, 5, 11, 12, 3, 14, 5, 5, 5, 5, 17, 18, 19, 19},
         {4, 3, 0, 0},
         {1, 2, 3, 5, 11, 12, 14, 17, 18, 19}},
        {"20-node wedge",
         186,
         {},
         {1, 2, 3, 3, 5, 6, 7, 7, 9, 10, 3, 12, 13, 14, 7, 16, 17, 18, 19, 19},
         {6, 3, 0, 0},
         {1, 2, 3, 5, 6, 7, 9, 10, 12, 13, 14, 16, 17, 18, 19}},
        {"shell triangle", 181, {}, {1, 2, 3, 3}, {2, 2, 0, 0}, {1, 2, 3}},
        {"quadratic shell triangle", 281, {}, {1, 2, 3, 3, 5, 6, 3, 8}, {2, 3, 0, 0}, {1, 2, 3, 5, 6, 8}},
        {"quadratic beam", 189, {}, {1, 2, 3}, {1, 3, 0, 0}, {1, 3, 2}},
        {"quadratic line without its middle", 189, {}, {1, 2, 0}, {1, 2, 0, 0}, {1, 2}},
        {"plane triangle", 182, {}, {1, 2, 3, 3}, {2, 2, 0, 0}, {1, 2, 3}},
        {"brick missing a midside", 186, {},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {7, 3, 1 << 18, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"brick without midsides", 186, {}, {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {7, 2, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"mass", 21, {}, {5}, {0, 1, 0, 0}, {5}},
        {"membrane triangle", 181, {1}, {1, 2, 3, 3}, {2, 2, 0, 0}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile m;
        m.type(1, c.routine, c.keys);
        // All 20 nodes exist in every case, so any node word a case uses names a defined node.
        for (int n = 1; n <= 20; ++n)
            m.node(n, n, n % 3, n % 5);
        // The library is reopened for each case, so element 1 is always the case's element.
        m.element(1, c.nodes);
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        EXPECT_EQ(topology(1), c.topology);
        EXPECT_EQ(nodeNumbers(1), c.kit);
    }
    // After the loop the library holds the last case. The membrane key option changes this
    // association from the plain SOLID185's 1 in the first test to 3.
    EXPECT_EQ(elemAssoc(0, 1), 3); // the membrane

    // The classification alone.
    int form = -1;
    const int brick[8] = {1, 2, 3, 3, 4, 4, 4, 4};
    vdm_ANSLib_DegenerateForm(185, nullptr, VIS_SHAPE_HEX, &form, 8, brick);
    EXPECT_EQ(form, 4);
    const int keys[13] = {0, 1};
    const int quad[4] = {1, 2, 3, 3};
    vdm_ANSLib_DegenerateForm(181, keys, VIS_SHAPE_QUAD, &form, 4, quad);
    EXPECT_EQ(form, 2);
    // A beam routine gets form 0 even with a repeated node.
    vdm_ANSLib_DegenerateForm(188, nullptr, VIS_SHAPE_QUAD, &form, 4, quad); // a beam: none
    EXPECT_EQ(form, 0);
    const int lagrange[6] = {1, 2, 3, 4, 5, 6};
    vdm_ANSLib_DegenerateForm(193, nullptr, VIS_SHAPE_QUAD, &form, 6, lagrange);
    EXPECT_EQ(form, 10);
    // Sixteen distinct nodes, the unrepeated layout for this routine, give form 12.
    int layered[16];
    for (int k = 0; k < 16; ++k)
        layered[k] = k + 1;
    vdm_ANSLib_DegenerateForm(194, nullptr, VIS_SHAPE_HEX, &form, 16, layered);
    EXPECT_EQ(form, 12);
    // Making nodes 4 and 11 equal to node 3, and 8 and 15 equal to node 7, gives form 11 instead.
    layered[3] = layered[2];
    layered[10] = layered[2];
    layered[7] = layered[6];
    layered[14] = layered[6];
    vdm_ANSLib_DegenerateForm(194, nullptr, VIS_SHAPE_HEX, &form, 16, layered);
    EXPECT_EQ(form, 11);
}

TEST_F(AnsysModelTest, TopologiesFromKeyoptionsAndCodedShapes)
{
    ModelFile m;
    m.type(1, 184, {}, 3);      // MPC184: a point of the nodes it names
    m.type(2, 188, {}, 3);      // BEAM188 with an orientation node
    m.type(3, 182, {0, 0, 1});  // PLANE182, axisymmetric
    m.type(4, 185);
    m.type(5, 273, {0, 2}, 16); // eight nodes in each of two planes, axisymmetric harmonic
    for (int n = 1; n <= 16; ++n)
        m.node(n, n, 0, 0);
    // The zero word is skipped: the point keeps nodes 4 and 5 only.
    m.element(1, {4, 0, 5});
    // The third node word is the beam's orientation node 9. The topology keeps two nodes, and
    // association 30 holds node 9's index, turned back into its number below.
    m.element(2, {1, 2, 9});
    m.element(3, {1, 2, 3, 4});
    m.element(4, {1, 2, 3, 4, 0, 0, 0, 0});
    // The coded shape makes eight node words of which four are zero read as a linear
    // quadrilateral, topology {3, 2, 0, 0}.
    m.last().shape = 7; // a coded quadrilateral
    std::vector<int> planes(16);
    for (int k = 0; k < 16; ++k)
        planes[static_cast<std::size_t>(k)] = k + 1;
    m.element(5, planes);
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    EXPECT_EQ(topology(1), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_EQ(nodeNumbers(1), (std::vector<int>{4, 5}));
    EXPECT_EQ(topology(2), (std::vector<int>{1, 2, 0, 0}));
    int orient = elemAssoc(30, 2);
    vis_IdTranGetId(m_lib->nodeids, orient, &orient);
    EXPECT_EQ(orient, 9);
    EXPECT_EQ(elemAssoc(4, 2), -9); // the table's element system
    EXPECT_EQ(topology(4), (std::vector<int>{3, 2, 0, 0}));
    EXPECT_EQ(topology(5), (std::vector<int>{7, 3, 0, 2}));
    // The axisymmetric elements make the model two-dimensional; the key is the last one's
    // and goes to the elements read while the model is two-dimensional.
    EXPECT_EQ(elemAssoc(25, 2), 0);
    EXPECT_EQ(elemAssoc(25, 3), 3);
    EXPECT_EQ(elemAssoc(25, 4), 3);
    EXPECT_EQ(elemAssoc(25, 5), 4);
    // twod holds the key of the last axisymmetric type read, 4 here from the fifth type, matching
    // element 5's association.
    EXPECT_EQ(m_lib->twod, 4);
    int dim = 0;
    vis_ConnectDimension(connect(), &dim);
    EXPECT_EQ(dim, 2);
    EXPECT_GE(dataset("ORIENT.E"), 0);
    EXPECT_GE(dataset("ELEM.TWOD.E"), 0);

    // Key options that give a topology the file cannot hold are refused.
    for (const int planes2 : {1 << 29, -2}) {
        ModelFile bad;
        bad.type(1, 272, {0, planes2}, 8);
        for (int n = 1; n <= 8; ++n)
            bad.node(n, n, 0, 0);
        bad.element(1, {1, 2, 3, 4, 5, 6, 7, 8});
        EXPECT_EQ(open(bad), SYS_ERROR_FORMAT);
        ASSERT_EQ(reports().size(), 1u);
        // rfind from position 0 returns 0 only when the detail starts with the text, so this
        // checks a prefix and ignores anything that follows.
        EXPECT_EQ(reports()[0].detail.rfind("Element topology, element= 1", 0), 0u) << reports()[0].detail;
        clearReports();
    }
}

// Each block writes an element that points to something the file lacks, and checks the code and
// the exact text of the single report.
TEST_F(AnsysModelTest, ElementsThatNameWhatTheFileDoesNotHold)
{
    {
        ModelFile m;
        m.type(1, 185);
        Cube(m);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 11);
        // Node 99 is not in the cube. The report names element 12, the second element read, as
        // index 2, even though 99 is its seventh node word.
        m.element(1, {1, 2, 4, 3, 5, 6, 99, 7}, 12);
        EXPECT_EQ(open(m), SYS_ERROR_OPERATION);
        expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_OPERATION,
                     "Undefined element connection, element= 12, index= 2, node= 99");
    }
    {
        ModelFile m;
        m.type(1, 185);
        Cube(m);
        // Type 2 is never defined, so the element's type reference cannot be resolved.
        m.element(2, {1, 2, 4, 3, 5, 6, 8, 7}, 11);
        EXPECT_EQ(open(m), SYS_ERROR_FORMAT);
        expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_FORMAT, "Undefined element type, element= 11, value= 2");
    }
    {
        ModelFile m;
        // Routine 301 has no description in the library.
        m.type(1, 301);
        Cube(m);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 11);
        EXPECT_EQ(open(m), SYS_ERROR_FORMAT);
        expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_FORMAT, "Undefined element routine, element= 11, value= 301");
    }
    {
        // More node words than a description can hold.
        ModelFile m;
        m.type(1, 185, {}, 300000);
        Cube(m);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 11);
        EXPECT_EQ(open(m), SYS_ERROR_FORMAT);
        expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_FORMAT, "Element node count, element= 11, value= 300000");
    }
}

// Example: {185, 0, 5, 0, 5, 0} takes real set 5 as the property when there is no section, and
// keeps no section. {185, 1, 5, 2, 2, 2} takes section 2 instead, and keeps it.
TEST_F(AnsysModelTest, PropertyNumbers)
{
    // Routine, KEYOPT(3), real constant set, section: the property number and the section
    // number kept.
    const struct {
        int routine, k3, real, section, property, kept;
    } cases[] = {
        {185, 1, 5, 2, 2, 2}, {185, 0, 5, 2, 0, 0}, {187, 0, 5, 2, 0, 0}, {185, 0, 5, 0, 5, 0},
        {185, 0, 0, 2, 2, 2}, {181, 0, 1, 3, 1, 0}, {181, 0, 4, 3, 3, 3}, // set 4 not in the index
        {181, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.routine) + " " + std::to_string(c.real) + " " + std::to_string(c.section));
        ModelFile m;
        m.type(1, c.routine, {0, 0, c.k3});
        m.real(1, {0.5});
        m.real(5, {1.0});
        Cube(m);
        // Each routine gets as many node words as its cases need: ten for 187, four for the shell,
        // eight for the brick.
        if (c.routine == 187)
            m.element(1, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2});
        else if (c.routine == 181)
            m.element(1, {1, 2, 4, 3});
        else
            m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
        m.last().real = c.real;
        m.last().section = c.section;
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        EXPECT_EQ(elemAssoc(2, 1), c.property);
        EXPECT_EQ(elemAssoc(3, 1), c.property);
        int kept = -1;
        vis_IdTranGetId(m_lib->elemsectnums, 1, &kept);
        EXPECT_EQ(kept, c.kept);
    }
}

// Four components, two of nodes and two of elements, mix single numbers, ranges written as a
// number followed by its negated end, numbers no table holds, repeats, and a range with no start.
TEST_F(AnsysModelTest, ComponentsBecomeSets)
{
    ModelFile m;
    m.type(1, 185);
    Cube(m);
    m.node(10, 2, 0, 0);
    m.node(12, 2, 1, 0);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 5);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 6);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7}, 7);
    // Numbers, ranges (u, -w), numbers the tables do not hold, repeats, a leading range.
    m.component(true, "  FIXED", {1, -3, 3, 12, 99, -100});
    m.component(false, "WEB", {5, -7, 6});
    // The leading -4 adds nothing. Then 8, and 10 to 12, give indices 8, 9 and 10, because node 11
    // does not exist.
    m.component(true, "tip", {-4, 8, 10, -12});
    // 7 up to 2147483647 adds only element 7 (index 3), and 5 follows as index 1. Members stay in
    // the order they are read, not sorted.
    m.component(false, "ALL", {7, -2147483647, 5});
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    // Node sets 1 and 2; element sets 1 and 3.
    vis_IdTran* fixed = group(m_lib->nodegroups, 1);
    vis_IdTran* tip = group(m_lib->nodegroups, 2);
    vis_IdTran* web = group(m_lib->elemgroups, 1);
    vis_IdTran* all = group(m_lib->elemgroups, 3);
    ASSERT_TRUE(fixed && tip && web && all);
    EXPECT_EQ(group(m_lib->elemgroups, 2), nullptr);
    char name[81];
    vis_IdTranGetName(fixed, name);
    EXPECT_STREQ(name, "FIXED");
    // Members become indices (nodes 10 and 12 are indices 9 and 10).
    EXPECT_EQ(ids(fixed), (std::vector<int>{1, 2, 3, 10}));
    EXPECT_EQ(ids(tip), (std::vector<int>{8, 9, 10}));
    EXPECT_EQ(ids(web), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ids(all), (std::vector<int>{3, 1})); // the range beyond the numbers adds each once
    void* byName = nullptr;
    // "Tip" finds the group named "tip", so this lookup ignores case.
    vsy_DictionaryLookup(m_lib->nodegroupnames, "Tip", &byName);
    EXPECT_EQ(byName, tip);
    // As datasets, read back.
    EXPECT_EQ(read<int>("SET.NODE.T:1"), (std::vector<int>{1, 2, 3, 10}));
    EXPECT_EQ(read<int>("SET.ELEM.T:3"), (std::vector<int>{3, 1}));
    EXPECT_EQ(dataset("SET.ELEM.T:2"), -1);

    // Before release 18.2 there are no components.
    ModelFile old("18.1");
    old.type(1, 185);
    Cube(old);
    old.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    old.component(true, "FIXED", {1});
    ASSERT_EQ(open(old), 0);
    int groups = -1;
    vsy_HashTableCount(m_lib->nodegroups, &groups);
    EXPECT_EQ(groups, 0);
}

// Five elements each take their thickness from a different source, checked one element at a time
// and then as the whole THICKNESS.EL dataset.
TEST_F(AnsysModelTest, SectionsAndShellThickness)
{
    ModelFile m;
    m.type(1, 181);       // SHELL181, 4 nodes
    m.type(2, 281);       // SHELL281, 8 nodes
    m.type(3, 185);
    m.real(1, {2.0, 0, 0, 0});
    m.real(2, {1.0, 2.0, 3.0, 4.0});
    // Section 7 has two layers, section 8 a single thickness and no layers, and section 9 a solid
    // type.
    ModelSection layered{7, 2, 0.75, {{0.25, 1, 0, 3}, {0.5, 2, 45, 3}}};
    ModelSection plain{8, 2, 1.5, {}};
    ModelSection solid{9, 1, 0, {}};
    m.section(layered).section(plain).section(solid);
    for (int n = 1; n <= 8; ++n)
        m.node(n, n & 1, (n >> 1) & 1, 0);
    m.element(1, {1, 2, 3, 4});                  // real constants (2, 0, 0, 0)
    m.last().real = 1;
    m.element(2, {1, 2, 3, 4, 5, 6, 7, 8});      // the same on a quadratic shell
    m.last().real = 1;
    m.element(1, {1, 2, 3, 4});                  // four corners
    m.last().real = 2;
    m.element(1, {1, 2, 3, 4});                  // a section's thickness
    m.last().real = 0;
    m.last().section = 8;
    m.element(3, {1, 2, 3, 4, 5, 6, 7, 8});      // a solid: no thickness
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    // Real constants (2, 0, 0, 0) give 2 at all four corners, and the same set gives 2 at all
    // eight nodes of the quadratic shell.
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 1), (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 2), (std::vector<double>(8, 2.0)));
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 3), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 4), (std::vector<double>(4, 1.5)));
    // The solid has no thickness, but it still gets eight zero values.
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 5), (std::vector<double>(8, 0.0)));
    const std::vector<double> thickness = read<double>("THICKNESS.EL");
    // 28 values: 4 + 8 + 4 + 4 + 8 for the five elements in order. Index 4 + 7 is the last node of
    // element 2, which is 2.
    ASSERT_EQ(thickness.size(), 28u);
    EXPECT_EQ(thickness[4 + 7], 2.0);

    // The shell sections as element properties; the solid section is passed over.
    void* value = nullptr;
    // Shell section 7 becomes an element property with the section's thickness 0.75, two plies,
    // and each ply's thickness, angle, material and point count.
    vsy_HashTableLookup(m_lib->eprops, 7, &value);
    ASSERT_NE(value, nullptr);
    vis_EProp* eprop = static_cast<vis_EProp*>(value);
    int eclass = 0;
    vis_EPropGetClass(eprop, &eclass);
    EXPECT_EQ(eclass, 2);
    double t[4] = {};
    vis_EPropValueDouble(eprop, 7, t);
    EXPECT_EQ(t[0], 0.75);
    int plies = 0, kind = 0;
    vis_EPropValueInteger(eprop, 96, &plies);
    vis_EPropValueInteger(eprop, 89, &kind);
    EXPECT_EQ(plies, 2);
    EXPECT_EQ(kind, 2);
    double layers[2] = {}, angles[2] = {};
    int materials[2] = {}, points[2] = {};
    vis_EPropValueDouble(eprop, 97, layers);
    vis_EPropValueDouble(eprop, 98, angles);
    vis_EPropValueInteger(eprop, 99, materials);
    vis_EPropValueInteger(eprop, 100, points);
    EXPECT_EQ(layers[1], 0.5);
    EXPECT_EQ(angles[1], 45);
    EXPECT_EQ(materials[1], 2);
    EXPECT_EQ(points[0], 3);
    vsy_HashTableLookup(m_lib->eprops, 8, &value);
    ASSERT_NE(value, nullptr);
    int flag = -1;
    vis_EPropValueFlag(static_cast<vis_EProp*>(value), 96, &flag);
    EXPECT_EQ(flag, 0); // no layers
    value = nullptr;
    vsy_HashTableLookup(m_lib->eprops, 9, &value);
    // The solid section 9 makes no element property.
    EXPECT_EQ(value, nullptr);
    EXPECT_GE(dataset("PROP.T"), 0);
}

TEST_F(AnsysModelTest, SectionLayersAndSectionIndexes)
{
    // More than 4096 layers are cut at 4096; a layer count beyond the record's layers at them.
    ModelSection many{1, 2, 1.0, std::vector<ModelLayer>(4100, ModelLayer{0.1, 1, 0, 1})};
    // This section's count of 9 exceeds its two layers, and two plies are kept.
    ModelSection claims{2, 2, 1.0, {{0.5, 1, 0, 1}, {0.5, 1, 90, 1}}, 9};
    ModelFile m;
    m.type(1, 181);
    for (int n = 1; n <= 4; ++n)
        m.node(n, n & 1, (n >> 1) & 1, 0);
    m.element(1, {1, 2, 4, 3});
    m.section(many).section(claims);
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    for (const auto& want : {std::pair<int, int>{1, 4096}, {2, 2}}) {
        void* value = nullptr;
        vsy_HashTableLookup(m_lib->eprops, want.first, &value);
        ASSERT_NE(value, nullptr);
        int plies = 0;
        vis_EPropValueInteger(static_cast<vis_EProp*>(value), 96, &plies);
        EXPECT_EQ(plies, want.second);
    }

    // An index longer than the section count.
    m.sectionIndexExtra = 3;
    EXPECT_EQ(open(m), SYS_ERROR_FORMAT);
    expectReport("vdm_ANSLib_OpenRST", SYS_ERROR_FORMAT, "Read section");

    // Release 21.1 keeps the numbers in use beside their positions, in every geometry table.
    ModelFile r("21.1");
    // Under 21.1, types 2 and 5 are kept at indices 1 and 4 by their numbers. Index 0 stays empty
    // with routine 0, and system 4 becomes the highest system.
    r.numbersInUse = true;
    r.type(2, 181);
    r.type(5, 185);
    r.real(3, {0.25});
    const double origin[3] = {0, 0, 0};
    const double cosines[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    r.system(4, 0, origin, cosines);
    r.section({6, 2, 0.5, {}});
    Cube(r);
    r.element(2, {1, 2, 4, 3});
    r.last().real = 3;
    r.element(5, {1, 2, 4, 3, 5, 6, 8, 7});
    ASSERT_EQ(open(r), 0);
    expectNoReport();
    EXPECT_EQ(m_lib->types[1].routine, 181);
    EXPECT_EQ(m_lib->types[4].routine, 185);
    EXPECT_EQ(m_lib->types[0].routine, 0);
    // The shell's real set 3 gives a thickness of 0.25 at all four corners.
    EXPECT_EQ(elemValues(VDM_ANSLIB_ELEMDAT_THICKNESS, 1), (std::vector<double>(4, 0.25)));
    EXPECT_EQ(m_lib->maxcsys, 4);
    void* value = nullptr;
    vsy_HashTableLookup(m_lib->eprops, 6, &value);
    EXPECT_NE(value, nullptr);
}

TEST_F(AnsysModelTest, Materials)
{
    // Each release writes the same five materials. The library must keep the given entries and
    // skip material 4.
    for (const char* release : {"19.2", "14.5"}) {
        SCOPED_TRACE(release);
        ModelFile m(release);
        m.type(1, 185);
        Cube(m);
        m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
        m.material(1, {{1, 210000.0}});
        m.material(2, {{1, 100.0}, {2, 200.0}});
        m.material(3, {{1, 70000.0}, {4, 0.3}, {13, 2.7e-9}});
        // Without entry 1 no material property is made, so mprop(4) below is null.
        m.material(4, {{2, 5.0}, {13, 1.0}}); // entry 1 absent: nothing
        m.material(5, {{1, 1.0}, {3, 3.0}, {7, 7.0}, {12, 12.0}});
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        auto mprop = [&](int id) {
            void* value = nullptr;
            vsy_HashTableLookup(m_lib->mprops, id, &value);
            return static_cast<vis_MProp*>(value);
        };
        auto type = [](vis_MProp* p) { return p->type; };
        ASSERT_NE(mprop(1), nullptr);
        EXPECT_EQ(type(mprop(1)), 0);
        double v[3] = {};
        vis_MPropValueDouble(mprop(1), 1, v);
        EXPECT_EQ(v[0], 210000.0);
        int flag = -1;
        vis_MPropValueFlag(mprop(1), 2, &flag);
        EXPECT_EQ(flag, 0);
        // A second entry changes the material type to 2. Value 7 then holds the two entries with a
        // zero third.
        EXPECT_EQ(type(mprop(2)), 2);
        vis_MPropValueDouble(mprop(2), 7, v);
        EXPECT_EQ(v[0], 100.0);
        EXPECT_EQ(v[1], 200.0);
        EXPECT_EQ(v[2], 0.0);
        vis_MPropValueFlag(mprop(2), 8, &flag);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(type(mprop(3)), 0);
        vis_MPropValueDouble(mprop(3), 2, v);
        EXPECT_EQ(v[0], 0.3);
        vis_MPropValueDouble(mprop(3), 0, v);
        EXPECT_EQ(v[0], 2.7e-9);
        EXPECT_EQ(mprop(4), nullptr);
        vis_MPropValueDouble(mprop(5), 10, v);
        EXPECT_EQ(v[2], 12.0);
        vis_MPropValueDouble(mprop(5), 9, v);
        EXPECT_EQ(v[0], 7.0);
        int id = 0;
        vis_MPropGetId(mprop(5), &id);
        EXPECT_EQ(id, 5);
        EXPECT_GE(dataset("MATL.T"), 0);

        // An index of another length gives no materials.
        m.materialIndexExtra = 1;
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        int count = -1;
        vsy_HashTableCount(m_lib->mprops, &count);
        EXPECT_EQ(count, 0);
    }
}

// With 12 sectors, an unexpanded cyclic model gets four groups: odd elements are masters and even
// ones duplicates, and the nodes split into a first and a second half.
TEST_F(AnsysModelTest, CyclicGroups)
{
    const struct {
        int elements, nodes;
        std::vector<int> masterElems, duplicateElems, masterNodes, duplicateNodes;
    } cases[] = {
        {8, 10, {1, 3, 5, 7}, {2, 4, 6, 8}, {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}},
        {7, 9, {1, 3, 5, 7}, {2, 4, 6}, {1, 2, 3, 4}, {5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        ModelFile m;
        m.sectors = 12;
        m.type(1, 180);
        for (int n = 1; n <= c.nodes; ++n)
            m.node(100 + n, n, 0, 0);
        for (int e = 1; e <= c.elements; ++e)
            m.element(1, {100 + e, 101 + e}, 200 + e);
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        const char* names[4] = {"Master elements", "Duplicate elements", "Master nodes", "Duplicate nodes"};
        const std::vector<int>* want[4] = {&c.masterElems, &c.duplicateElems, &c.masterNodes, &c.duplicateNodes};
        for (int g = 0; g < 4; ++g) {
            void* value = nullptr;
            vsy_DictionaryLookup(g < 2 ? m_lib->elemgroupnames : m_lib->nodegroupnames, names[g], &value);
            ASSERT_NE(value, nullptr) << names[g];
            EXPECT_EQ(ids(static_cast<vis_IdTran*>(value)), *want[g]) << names[g];
        }
        // By number, master elements are element set 1 and duplicate nodes are node set 2.
        EXPECT_EQ(ids(group(m_lib->elemgroups, 1)), c.masterElems);
        EXPECT_EQ(ids(group(m_lib->nodegroups, 2)), c.duplicateNodes);
        int sectors = 0;
        vis_GPropValueInteger(m_lib->gprop, 10, &sectors);
        EXPECT_EQ(sectors, 12);
        EXPECT_EQ(read<int>("SET.ELEM.T:2"), c.duplicateElems);
    }

    // A cyclic expansion (word 54 or 56 set) has no groups.
    ModelFile m;
    m.sectors = 4;
    // Setting the second cyclic word marks the file as an expansion, so no groups are made even
    // with sectors given.
    m.cyclicWords[1] = 1;
    m.type(1, 180);
    m.node(1, 0, 0, 0).node(2, 1, 0, 0);
    m.element(1, {1, 2});
    ASSERT_EQ(open(m), 0);
    int count = -1;
    vsy_HashTableCount(m_lib->elemgroups, &count);
    EXPECT_EQ(count, 0);
}

// A shell that names a file system gets per-node orientation angles. One that names a number the
// system table lacks keeps that number, and a model with no system named gets no orientation data.
TEST_F(AnsysModelTest, ShellOrientationInACoordinateSystem)
{
    ModelFile m;
    // System 11: the local x axis along the global y axis.
    const double origin[3] = {0, 0, 0};
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    m.system(11, 0, origin, cosines);
    m.type(1, 181);
    m.real(1, {1.0});
    for (int n = 1; n <= 6; ++n)
        m.node(n, (n - 1) % 3, (n - 1) / 3, 0);
    m.element(1, {1, 2, 5, 4});
    m.last().system = 11;
    m.element(1, {2, 3, 6, 5});
    m.last().system = 77; // a number the table lacks: no system
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    // Element 1, with system 11, gets -19. Element 2 keeps the raw 77, because the table has no
    // system 77.
    EXPECT_EQ(elemAssoc(4, 1), -19);
    EXPECT_EQ(elemAssoc(4, 2), 77);
    EXPECT_EQ(m_lib->elemsysdata, 1);
    // In the plane z = 0 the normal is z, y = z x (0, 1, 0) = (-1, 0, 0), x = y x z = (0, 1, 0):
    // a rotation of 90 degrees about z.
    const std::vector<double> v = elemValues(VDM_ANSLIB_ELEMDAT_SYSTEMS, 1);
    // Four corners times three angles. Each corner should be (0, 0, 90) up to sign, as the comment
    // above derives.
    ASSERT_EQ(v.size(), 12u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(v[3 * j], 0, 1e-9);
        EXPECT_NEAR(v[3 * j + 1], 0, 1e-9);
        EXPECT_NEAR(std::fabs(v[3 * j + 2]), 90, 1e-9);
    }
    const std::vector<float> data = read<float>("ERS.VEC.EL");
    // 24 = 2 elements x 4 corners x 3 angles. Orientation data is written per node of each
    // element, and no per-element dataset is made.
    ASSERT_EQ(data.size(), 24u);
    EXPECT_NEAR(std::fabs(data[2]), 90, 1e-4);
    EXPECT_EQ(dataset("ERS.VEC.E"), -1);

    // Without a system named there is no orientation data.
    m.last().system = 0;
    // A model with no system anywhere: no orientation data, and -17 for its shell.
    ModelFile plain;
    plain.type(1, 181);
    for (int n = 1; n <= 4; ++n)
        plain.node(n, n & 1, (n >> 1) & 1, 0);
    plain.element(1, {1, 2, 4, 3});
    ASSERT_EQ(open(plain), 0);
    EXPECT_EQ(m_lib->elemsysdata, 0);
    EXPECT_EQ(elemAssoc(4, 1), -17);
    EXPECT_EQ(dataset("ERS.VEC.EL"), -1);
}

TEST_F(AnsysModelTest, SectionLayoutsOfElements)
{
    // Types: SHELL181 with KEYOPT(8) = 2 and word 93 = 4; SOLID185 layered (KEYOPT(3) 1,
    // KEYOPT(8) 1) with word 93 of 1 (halved to 0); BEAM188; SOLID185 plain with word 62 = 10.
    ModelFile m;
    m.type(1, 181, {0, 0, 0, 0, 0, 0, 0, 2});
    m.type(2, 185, {0, 0, 1, 0, 0, 0, 0, 1});
    m.type(3, 188);
    Cube(m);
    m.element(1, {1, 2, 4, 3});
    m.element(2, {1, 2, 4, 3, 5, 6, 8, 7});
    m.element(3, {1, 2});
    const std::string path = m_dir + "/layouts.rst";
    std::string bytes = m.build();
    ASSERT_TRUE(WriteFile(path, bytes));
    ASSERT_EQ(openPath(path), 0);
    // The type word is changed after the open, so each call below sees exactly the value it is
    // given.
    m_lib->types[0].word93 = 4;
    m_lib->types[1].word93 = 1;
    int layers = 0, code = 0, count = 0;
    // SHELL181: L / (T93 V) = 132 / (4 x 11) = 3 sections, code 3 and a third of them layers.
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 1, 10, 132, 11, &layers), &code, &count);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(layers, 1);
    // One section only: code 0.
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 1, -44, 0, 11, &layers), &code, &count);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(count, 1);
    // No pointer: code 0, count 1.
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 1, 0, 0, 11, &layers), &code, &count);
    EXPECT_EQ(count, 1);
    // A word 93 of 0 (or of 1 where it is halved) gives the element no values.
    m_lib->types[0].word93 = 0;
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 1, 10, 132, 11, &layers), &code, &count);
    EXPECT_EQ(count, 0);
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 2, 10, 132, 11, &layers), &code, &count);
    // The layered solid keeps code 2 even when its halved word 93 leaves the element no values.
    EXPECT_EQ(code, 2);
    EXPECT_EQ(count, 0);
    m_lib->types[1].word93 = 8;
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 2, 10, 132, 6, &layers), &code, &count);
    // A word 93 of 8 halves to 4, and 132 / (4 x 6) = 5.5 is cut to 5 sections, 2 of them layers.
    EXPECT_EQ(count, 5); // 132 / (4 x 6)
    EXPECT_EQ(layers, 2);
    // BEAM188: L / 6.
    vis_LayPosUnpack(vdm_ANSLib_SectionLayout(m_lib, 3, -60, 0, 11, &layers), &code, &count);
    EXPECT_EQ(count, 10);
    // Temperature layouts and state variables.
    vis_LayPosUnpack(vdm_ANSLib_TempLayout(m_lib, 1, 8), &code, &count);
    EXPECT_EQ(count, 2);
    vis_LayPosUnpack(vdm_ANSLib_TempLayout(m_lib, 3, 8), &code, &count);
    EXPECT_EQ(count, 3);
    // With word 62 set to 10, the plain solid gives 1 temperature section for 8 values and 2 for
    // 12.
    m_lib->types[1].word62 = 10;
    vis_LayPosUnpack(vdm_ANSLib_TempLayout(m_lib, 2, 8), &code, &count);
    EXPECT_EQ(count, 1);
    vis_LayPosUnpack(vdm_ANSLib_TempLayout(m_lib, 2, 12), &code, &count);
    EXPECT_EQ(count, 2);
    // The state variable count follows word 93. Set to 0, it gives no variables.
    EXPECT_EQ(vdm_ANSLib_StateVarCount(m_lib, 2, 64, 2), 4);
    m_lib->types[1].word93 = 0;
    EXPECT_EQ(vdm_ANSLib_StateVarCount(m_lib, 2, 64, 2), 0);
}

TEST_F(AnsysModelTest, OutOfMemory)
{
    // The model touches as many reading paths as one file can hold: a shell system, a layered
    // section, a material, cyclic sectors, a rotated node, a degenerate brick and both kinds of
    // component.
    ModelFile m;
    m.type(1, 181);
    m.type(2, 185);
    m.real(1, {1.0});
    const double origin[3] = {0, 0, 0};
    const double cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    m.system(11, 0, origin, cosines);
    m.section({3, 2, 0.5, {{0.25, 1, 0, 1}, {0.25, 1, 0, 1}}});
    m.material(1, {{1, 1.0}, {2, 2.0}});
    m.sectors = 2;
    Cube(m);
    m.node(9, 2, 0, 0, 10, 0, 0);
    m.element(1, {1, 2, 4, 3});
    m.last().system = 11;
    m.element(2, {1, 2, 4, 3, 5, 6, 8, 9});
    m.component(true, "N", {1, -4});
    m.component(false, "E", {1, 2});
    const std::string path = m_dir + "/memory.rst";
    ASSERT_TRUE(WriteFile(path, m.build()));
    // Runs begin, open and end once for each allocation made to fail. A failed begin is allowed,
    // and the open must end cleanly whatever fails.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ANSLib* lib = vdm_ANSLibBegin();
        if (!lib)
            return;
        vdm_ANSLibOpen(lib, 0, path.c_str(), VDM_ANSLIB_RST);
        vdm_ANSLibEnd(lib);
    }));
    // The failed allocations leave reports, which are cleared so they are not taken as unexpected.
    clearReports();
}

// ---------------------------------------------------------------- the real result files

// What the test reads itself of a real file: the headers and the tables it needs, through
// the record layout and the independent record decoders of the test helpers.
struct FileModel
{
    // The whole file. The header ints, the type routines and the node record position below are
    // all read from it.
    std::string bytes;
    std::vector<std::int32_t> results, geometry;
    std::map<int, int> routines; // type reference -> routine
    std::int64_t loc = 0;

    // A 64-bit position held in two geometry words: the low word unsigned, so its sign bit is not
    // carried, and the next word shifted into the high half.
    std::int64_t pos64(int word) const
    {
        return static_cast<std::uint32_t>(geometry[static_cast<std::size_t>(word)]) |
               static_cast<std::int64_t>(geometry[static_cast<std::size_t>(word) + 1]) << 32;
    }
    // A record's first word is its length, so the next record starts length + 3 words on. Example:
    // a first record of 100 words at 0 is followed by a record at 103.
    std::int64_t next(std::int64_t record) const { return record + WordAt(bytes, 4 * record) + 3; }
};

// Reads the file independently of the library: the results header after the first record, the
// geometry header at its word 15, and the routine of each element type.
FileModel ReadFileModel(const std::string& path, int release10)
{
    FileModel f;
    f.bytes = ReadFile(path);
    const std::int64_t results = f.next(0);
    f.results = RecordInts(f.bytes, results);
    f.geometry = RecordInts(f.bytes, f.results[15]);
    // Padded to 80 words so pos64(20) and pos64(26) read zeros from a short header instead of
    // running past it.
    f.geometry.resize(80, 0);
    // Element types: the index (or the numbers in use and their positions), then each record.
    const std::int64_t ety = f.pos64(20);
    std::vector<std::int32_t> first = RecordInts(f.bytes, ety);
    std::vector<std::int32_t> numbers, positions = first;
    const std::vector<std::int32_t> second = RecordInts(f.bytes, f.next(ety));
    // From release 21.1, two records of equal length hold the type numbers in use and their
    // positions. Otherwise one record holds positions, and the type numbers run from 1.
    if (release10 >= 211 && second.size() == first.size()) {
        numbers = first;
        positions = second;
    } else {
        for (std::size_t k = 0; k < first.size(); ++k)
            numbers.push_back(static_cast<int>(k) + 1);
    }
    for (std::size_t k = 0; k < positions.size(); ++k)
        if (positions[k] != 0) {
            // Positions count from the index record, and a zero position means no type. A type
            // record's first word must be its own number, and its second word is its routine.
            const std::vector<std::int32_t> type = RecordInts(f.bytes, ety + positions[k]);
            f.routines[numbers[k]] = type.at(1);
            EXPECT_EQ(type.at(0), numbers[k]);
        }
    // Where the node records start, used to walk them one record at a time.
    f.loc = f.pos64(26);
    return f;
}

// Runs only when the test data directory holds the files. Each real file is first read by
// FileModel, and the library's model is then checked against that reading.
TEST_F(AnsysModelTest, RealResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";
    if (!std::ifstream(dir + "file.rst"))
        GTEST_SKIP() << "no test data";
    const struct {
        const char* name;
        int release10;
        std::set<int> routines; // what the element-type records say, checked as read
        bool shells;
    } files[] = {
        {"file.rst", 150, {186}, false},
        {"vm1.rst", 182, {180}, false},
        {"shell181_2021R1.rst", 211, {181}, true},
        {"beam44.rst", 130, {4, 44}, false}, // a BEAM4 type no element uses
        {"file.rth", 202, {90}, false},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.name);
        const FileModel f = ReadFileModel(dir + c.name, c.release10);
        std::set<int> routines;
        for (const auto& t : f.routines)
            routines.insert(t.second);
        // The routines come from the file's own type records, so a listed set that disagrees with
        // them shows that the file or the reader has changed.
        EXPECT_EQ(routines, c.routines);

        ASSERT_EQ(openPath(dir + c.name), 0);
        expectNoReport();
        int nodes = 0, elems = 0;
        vis_ConnectInq(connect(), &nodes, &elems);
        EXPECT_EQ(nodes, f.geometry[3]);
        EXPECT_EQ(elems, f.results[6]);
        EXPECT_EQ(m_lib->numtypes, f.geometry[1]);
        // Every element has a type of the file, with the routine its type record gives.
        for (int e = 1; e <= elems; ++e) {
            const int ref = elemAssoc(8, e);
            // Each element's type reference must name a type the file defines, and its routine
            // must be the one that type record gives.
            ASSERT_EQ(f.routines.count(ref), 1u) << "element " << e;
            EXPECT_EQ(m_lib->elemroutine[e - 1], f.routines.at(ref));
        }
        for (const auto& t : f.routines)
            EXPECT_EQ(m_lib->types[t.first - 1].routine, t.second);
        EXPECT_EQ(m_lib->numshell > 0, c.shells);

        // The first and the last node records: number and coordinates.
        std::int64_t record = f.loc;
        // The node records are walked in order so that the first and last can be compared with the
        // library's first and last node indices.
        for (int i = 1; i <= nodes; ++i, record = f.next(record)) {
            if (i != 1 && i != nodes)
                continue;
            const std::vector<double> v = RecordDoubles(f.bytes, record);
            ASSERT_GE(v.size(), 4u);
            int number = 0;
            vis_IdTranGetId(m_lib->nodeids, i, &number);
            EXPECT_EQ(number, static_cast<int>(v[0])) << "node " << i;
            double x[3] = {};
            vis_ConnectCoordsdv(connect(), 1, &i, x);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(x[k], v[static_cast<std::size_t>(k) + 1], 1e-6 * (1 + std::fabs(v[k + 1])))
                    << "node " << i;
        }
        // The model datasets read whole.
        const std::vector<int> connectivity = read<int>("ELEM.NODE.EL");
        EXPECT_FALSE(connectivity.empty());
        // Every connectivity entry must be a node index from 1 to the node count.
        for (int n : connectivity)
            EXPECT_TRUE(n >= 1 && n <= nodes);
        expectNoReport();
    }
}

} // namespace

} // namespace ansys_model_test
