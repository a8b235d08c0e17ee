// Loading result datasets into states through the library manager: data types by rows and
// "DataType", element-node results with sections and layers, undefined-value markers,
// complex pairs, entity index datasets, coordinate systems by link, precision, and
// datasets whose counts do not fit their length; results on the test model loaded by the
// manager itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"

namespace l_man_state_test {

namespace {

// Empty fixture: each test builds its own library, manager, state and mesh, and checks reports
// with expectReport, expectNoReport and clearReports.
class LManStateTest : public KitTest
{
};

// Looks up a result type by name. It returns -1 when vis_RTypeFind leaves the preset value
// unchanged.
int RType(const char* name)
{
    int type = -1;
    vis_RTypeFind(name, &type);
    return type;
}

// What the test library's read operation saw, and a failure it can be told to give.
struct ReadLog
{
    // One entry per read, in call order, so a test can check both the number of reads and the mode
    // the manager set for each.
    std::vector<int> modes; // mode 1 of the library at each read
    // When set, every read fails with SYS_ERROR_FILE and copies nothing.
    bool fail = false;
};
// Shared by LoggedRead and the tests. Each Loader constructor resets it, so a test sees only the
// reads made through its own Loader.
ReadLog g_reads;

// Stands in for the test library's read operation. It records mode1 at the moment of the read,
// then either reports a file error through ierr and vsy_ErrorReport, or copies the bytes Add
// stored for that slot. `index` is the zero-based library slot, as Add returns it. `data` must
// have room for the whole stored vector.
void LoggedRead(void* owner, int index, void* data)
{
    auto* lib = static_cast<KitTestLib*>(owner);
    g_reads.modes.push_back(lib->mode1);
    if (g_reads.fail) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReport("KitTestLibReadDataset", SYS_ERROR_FILE, "Read failed");
        return;
    }
    // values holds one byte vector per slot, sized by Add to length times type width. A slot added
    // without values is a zero-filled vector of that size.
    const std::vector<unsigned char>& v = lib->values[static_cast<std::size_t>(index)];
    std::memcpy(data, v.data(), v.size());
}

// Adds a dataset made by a definer to the open library, with `length` values of its type
// copied from `values`; its index.
int Add(KitTestLib* lib, vdm_Dataset* ds, const void* values)
{
    // Reads back what the definer set, so the copy size matches the dataset exactly. For example,
    // a float dataset of length 192 stores 192 x 4 = 768 bytes.
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, width = 0;
    vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
    vsy_DataTypeSize(type, &width);
    // Added before the resize below, so numslots already counts the new dataset and the last entry
    // of values is its slot.
    vdm_LibraryAddDataset(lib->library, ds);
    std::vector<unsigned char> v(static_cast<std::size_t>(length) * static_cast<std::size_t>(width));
    // A null `values` or a zero length leaves the slot zero-filled, as the tests that only check
    // layouts or failures rely on.
    if (values && !v.empty())
        std::memcpy(v.data(), values, v.size());
    lib->values.resize(static_cast<std::size_t>(lib->library->numslots));
    lib->values.back() = std::move(v);
    // The zero-based slot index, the same index LoggedRead receives.
    return lib->library->numslots - 1;
}

// Publishes an integer dataset with `rows` rows. The column count is v.size() / rows, so a 4-word
// vector with 2 rows gives 2 columns. v.size() must be a multiple of rows for every word to be
// published.
vdm_Dataset* Ints(KitTestLib* lib, const char* name, int rows, const std::vector<int>& v)
{
    return KitTestLibPublish(lib, name, rows, static_cast<int>(v.size()) / rows, SYS_INTEGER, v.data());
}

// A test library with `nodes` nodes and `elems` elements, opened with the builder, and a
// manager attached to it; reads go through LoggedRead.
struct Loader
{
    KitTestLib* lib;
    vdm_DataFun* df;
    vdm_LMan* lman;
    // The order matters. The read counters are reset first, the library gets its counts and
    // builder before the functions are attached and the file is opened, and the manager gets the
    // opened function object last.
    Loader(int nodes, int elems, std::function<void(KitTestLib*)> build)
    {
        g_reads = ReadLog();
        lib = KitTestLibBegin();
        lib->numNodes = nodes;
        lib->numElems = elems;
        lib->build = std::move(build);
        df = vdm_DataFunBegin();
        KitTestLibDataFun(lib, df);
        // Set after the library's functions are attached, so this read operation is the one in
        // effect when the manager reads.
        vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, LoggedRead);
        vdm_DataFunOpen(df, 0, "results.test", 99);
        lman = vdm_LManBegin();
        vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    }
    // Tears down in reverse order. The manager is ended before the function object it holds is
    // closed and ended, and the library goes last.
    ~Loader()
    {
        vdm_LManEnd(lman);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        KitTestLibEnd(lib);
    }
    // Describes the result by its dataset name and loads it; the manager's flag.
    int load(vis_State* state, vis_RProp* rprop, const char* name)
    {
        vis_RPropSetDatasetName(rprop, name);
        vdm_LManLoadState(lman, state, rprop);
        return vsy_ObjectError(lman);
    }
};

// A state and a result property for one test body.
struct Target
{
    // Created on construction. The destructor ends the result property before the state.
    vis_State* state = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    ~Target()
    {
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
    }
};

// Sizes the buffer from vis_StateDataNum for one entity, then reads that entity's values as
// floats. For element-node results with every section delivered, ndata counts points x components
// x sections: 8 x 6 x 2 = 96 for a hexahedron.
std::vector<float> Values(vis_State* s, int id)
{
    int ndata = 0, npoints = 0, nsect = 0;
    vis_StateDataNum(s, id, &ndata, &npoints, &nsect);
    std::vector<float> v(static_cast<std::size_t>(ndata));
    vis_StateData(s, 1, &id, v.data());
    return v;
}

// Asks the status of entities 1 to nument in one call. The tests expect 1 for an entity with
// values and 0 for one without.
std::vector<int> Status(vis_State* s)
{
    std::vector<int> ix, stat(static_cast<std::size_t>(s->nument));
    for (int i = 1; i <= s->nument; ++i)
        ix.push_back(i);
    vis_StateDataStat(s, s->nument, ix.data(), stat.data());
    return stat;
}

// n consecutive floats from `first`. Range(4, 1.0f) is {1, 2, 3, 4}, so each value also tells its
// position.
std::vector<float> Range(int n, float first)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + static_cast<float>(i));
    return v;
}

// A float with all 32 bits set, used as the undefined-value marker. Where it is kept, std::isnan
// is true for it.
float Marker()
{
    const std::uint32_t bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Two hexahedra sharing a face: 12 nodes.
void TwoHexes(KitTestMesh& mesh)
{
    // The second hexahedron starts with nodes 5 to 8, the last four nodes of the first, so the
    // mesh has 12 nodes in all.
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_HEX, 2, {5, 6, 7, 8, 9, 10, 11, 12});
}

TEST_F(LManStateTest, NodeResultsTakeTheirDataTypeFromRowsOrDataType)
{
    // Each case publishes 4 nodes of `rows` rows and checks the resulting data type. Without
    // "DataType", the rows decide: 3 gives a vector and 1 a scalar. With it, the text and rows
    // decide together: 6 rows of "Vector" give six degrees of freedom, and "Scalars" with 4 rows
    // gives VIS_SCALARS + 4.
    struct Case
    {
        int rows;
        const char* datatype; // null: no "DataType"
        int expected;         // -1: the state stays undefined
    };
    const Case cases[] = {
        {3, nullptr, VIS_VECTOR},  {1, nullptr, VIS_SCALAR}, {6, "Vector", VIS_SIXDOF},
        {4, "Scalars", VIS_SCALARS + 4}, {6, "Tensor", VIS_TENSOR}, {2, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // One value per row and node: 12 values for 3 rows, numbered from 1.
        const std::vector<float> values = Range(4 * c.rows, 1.0f);
        Loader l(4, 0, [&](KitTestLib* lib) {
            vdm_Dataset* ds = KitTestLibPublish(lib, "D.N:1", c.rows, 4, SYS_FLOAT, values.data());
            if (c.datatype)
                KitTestLibAddText(ds, "DataType", c.datatype);
        });
        Target t;
        EXPECT_EQ(l.load(t.state, t.rprop, "D.N:1"), 0);
        expectNoReport();
        int nument = 0, parent = 0, child = 0, datatype = -1;
        vis_StateInq(t.state, &nument, &parent, &child, &datatype);
        // Two rows with no "DataType" match no type. The load still reports no error, and nothing
        // is read.
        if (c.expected < 0) {
            EXPECT_EQ(nument, 0); // left undefined, silently
            EXPECT_TRUE(g_reads.modes.empty());
            continue;
        }
        EXPECT_EQ(nument, 4);
        EXPECT_EQ(parent, 1);
        EXPECT_EQ(datatype, c.expected);
        // 2 is the precision the tests expect for float data, and 4 the one they expect for double
        // data.
        EXPECT_EQ(t.state->precision, 2);
        // Node 3 takes the third group of `rows` values. With 3 rows that is values[6..8], which
        // is {7, 8, 9}.
        EXPECT_EQ(Values(t.state, 3), std::vector<float>(values.begin() + 2 * c.rows, values.begin() + 3 * c.rows));
        EXPECT_EQ(Status(t.state), std::vector<int>(4, 1));
        // The load leaves the dataset name in the result property unchanged.
        char name[VIS_RPROP_NAME];
        vis_RPropGetDatasetName(t.rprop, name);
        EXPECT_STREQ(name, "D.N:1");
    }
}

TEST_F(LManStateTest, AttributesBecomeResultValues)
{
    const std::vector<float> values = Range(6, 0.5f);
    Loader l(2, 0, [&](KitTestLib* lib) {
        vdm_Dataset* ds = nullptr;
        // Defines a node result for 2 nodes with 3 values each, 6 words, under the name the
        // definer composes. The test loads it as "D.N:4".
        vdm_ResultDefNode(RType("D"), 0, nullptr, nullptr, 0, 2, 0, 3, 2, 4, 0, 0, &ds);
        const float time = 2.5f, frequency = 12.0f;
        const int loadcase = 7;
        vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &frequency);
        vdm_DatasetAddAttValiv(ds, "LoadCase", 1, &loadcase);
        vdm_DatasetSetTitles(ds, "Run A", nullptr, "Mode 4", nullptr);
        vdm_DatasetSetStrainType(ds, 2);
        Add(lib, ds, values.data());
    });
    Target t;
    // With domain 0 before the load, the dataset sets it. The check after the load expects 2.
    t.rprop->domain = 0; // decided by the dataset
    EXPECT_EQ(l.load(t.state, t.rprop, "D.N:4"), 0);
    float time = 0, frequency = 0;
    int loadcase = 0;
    char text[VIS_RPROP_TEXT];
    // Each attribute lands in a fixed result-property value index: time at 3, frequency at 1, load
    // case at 8. Titles land at 12 and 18, and the text values at 27 and 10 come from the
    // dataset's definition.
    vis_RPropValueFloat(t.rprop, 3, &time);
    vis_RPropValueFloat(t.rprop, 1, &frequency);
    vis_RPropValueInteger(t.rprop, 8, &loadcase);
    EXPECT_EQ(time, 2.5f);
    EXPECT_EQ(frequency, 12.0f);
    EXPECT_EQ(loadcase, 7);
    vis_RPropValueString(t.rprop, 12, text);
    EXPECT_STREQ(text, "Run A");
    vis_RPropValueString(t.rprop, 18, text);
    EXPECT_STREQ(text, "Mode 4");
    vis_RPropValueString(t.rprop, 27, text);
    EXPECT_STREQ(text, "Vibration");
    vis_RPropValueString(t.rprop, 10, text);
    EXPECT_STREQ(text, "Vector");
    EXPECT_EQ(t.rprop->domain, 2);
    // Strain type 2 on the dataset is expected to set the state's strain flag to 1.
    EXPECT_EQ(t.state->strainflag, 1);
    // Range(6, 0.5f) is 0.5 to 5.5, so node 2 takes the last three values.
    EXPECT_EQ(Values(t.state, 2), std::vector<float>({3.5f, 4.5f, 5.5f}));
}

TEST_F(LManStateTest, PrecisionByParameterOrDataType)
{
    const std::vector<double> doubles = {1.25, 2.5, 3.75};
    const std::vector<float> floats = {4.0f, 5.0f, 6.0f};
    Loader l(3, 0, [&](KitTestLib* lib) {
        // A double and a float dataset of 3 scalars, so the state's precision can follow either
        // the parameter or the data type.
        KitTestLibAddText(KitTestLibPublish(lib, "TEMP.N:1", 1, 3, SYS_DOUBLE, doubles.data()), "DataType",
                          "Scalar");
        KitTestLibAddText(KitTestLibPublish(lib, "TEMP.N:2", 1, 3, SYS_FLOAT, floats.data()), "DataType",
                          "Scalar");
    });
    Target t;
    struct Case
    {
        int param;
        const char* name;
        int precision;
    };
    // One state throughout: each load redefines it, whatever precision it had.
    for (const Case& c : {Case{0, "TEMP.N:1", 4}, Case{0, "TEMP.N:2", 2}, Case{2, "TEMP.N:1", 2},
                          Case{4, "TEMP.N:2", 4}, Case{0, "TEMP.N:1", 4}}) {
        SCOPED_TRACE(c.name);
        vdm_LManSetParami(l.lman, LMAN_STATEPRECISION, c.param);
        EXPECT_EQ(l.load(t.state, t.rprop, c.name), 0);
        EXPECT_EQ(t.state->precision, c.precision);
        double v = 0;
        int id = 2;
        // Read as double so the check does not depend on the stored precision.
        vis_StateDatadv(t.state, 1, &id, &v);
        // c.name[7] is the digit after the colon. Node 2 holds 2.5 in TEMP.N:1 and 5.0 in
        // TEMP.N:2.
        EXPECT_EQ(v, c.name[7] == '1' ? 2.5 : 5.0);
    }
    expectNoReport();
}

TEST_F(LManStateTest, ParticlesAndModesCountTheDatasetsColumns)
{
    // Both datasets are published without values. Only the layout is checked: the entity count
    // comes from the columns, and the data type from the rows.
    Loader l(2, 2, [](KitTestLib* lib) {
        KitTestLibPublish(lib, "D.PCL:1", 3, 5, SYS_FLOAT, nullptr);
        KitTestLibPublish(lib, "D.MOD:1", 1, 7, SYS_FLOAT, nullptr);
    });
    Target t;
    int nument = 0, parent = 0, child = 0, datatype = 0;
    EXPECT_EQ(l.load(t.state, t.rprop, "D.PCL:1"), 0);
    vis_StateInq(t.state, &nument, &parent, &child, &datatype);
    // Five columns, five particles, even though the library has 2 nodes and 2 elements.
    EXPECT_EQ(nument, 5);
    EXPECT_EQ(parent, 13);
    EXPECT_EQ(datatype, VIS_VECTOR);
    EXPECT_EQ(l.load(t.state, t.rprop, "D.MOD:1"), 0);
    vis_StateInq(t.state, &nument, &parent, &child, &datatype);
    EXPECT_EQ(nument, 7);
    EXPECT_EQ(parent, 14);
    EXPECT_EQ(datatype, VIS_SCALAR);
}

// Stresses at the 8 nodes of two hexahedra, 6 rows, two sections each: 96 words per
// element, with the sections' layer position codes and layers.
struct TwoSections
{
    // 2 elements x 8 nodes x 6 rows x 2 sections = 192 words. Each element takes 96.
    std::int64_t length = 192;
    // One section word per element, made with Pack.
    std::vector<int> packed;
    // One layer word per section of each element, in element order. An empty vector publishes no
    // "Link.Layers".
    std::vector<int> layers;
    void publish(KitTestLib* lib, const std::vector<float>& values) const
    {
        vdm_Dataset* ds = nullptr;
        // The result is added first, then its linked datasets. Within this library, the result is
        // slot 0 and the section and layer datasets follow.
        vdm_ResultDefElemNodeSec(0, RType("S"), 0, nullptr, nullptr, 0, 0, 0, 0, -4, length, 6, 2, 1, 0, 0, &ds);
        vdm_DatasetAddAttValc(ds, "Link.Section", "LAYPOS.E:1");
        if (!layers.empty())
            vdm_DatasetAddAttValc(ds, "Link.Layers", "LAYERS.E:1");
        Add(lib, ds, values.data());
        Ints(lib, "LAYPOS.E:1", 1, packed);
        if (!layers.empty())
            Ints(lib, "LAYERS.E:1", 1, layers);
    }
};

// Packs a code and a number into one word with vis_LayPosPack. In a section word the tests read
// the number as the section count; in a layer word they read it as the layer number.
int Pack(int code, int number)
{
    int p = 0;
    vis_LayPosPack(code, number, &p);
    return p;
}

TwoSections DefaultSections()
{
    TwoSections s;
    // Both elements have 2 sections.
    s.packed = {Pack(3, 2), Pack(3, 2)};
    // Two layer words per element. Element 2's are the last two.
    s.layers = {Pack(7, 1), Pack(8, 2), Pack(7, 1), Pack(8, 2)};
    return s;
}

TEST_F(LManStateTest, ElementNodeStressesWithTwoSections)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    const std::vector<float> values = Range(192, 1.0f);
    const TwoSections sections = DefaultSections();
    Loader l(12, 2, [&](KitTestLib* lib) { sections.publish(lib, values); });
    Target t;
    // Attaches the mesh's grid function. Element results need one: without it the load fails with
    // "GridFun object", as FailureTexts shows.
    vis_StateSetObject(t.state, 2070, mesh.gridFun());
    EXPECT_EQ(l.load(t.state, t.rprop, "S.EL:1"), 0);
    expectNoReport();
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(t.state, &nument, &parent, &child, &datatype);
    EXPECT_EQ(nument, 2);
    // Six rows at element nodes give a tensor, and child 1 is the element-node layout.
    EXPECT_EQ(child, 1);
    EXPECT_EQ(datatype, VIS_TENSOR);
    const int ix[2] = {1, 2};
    int nsects[2] = {};
    vis_StateDataSect(t.state, 2, ix, nsects);
    EXPECT_EQ(nsects[0], 2);
    EXPECT_EQ(nsects[1], 2);
    // Without this, only one section would be delivered, and ndata would count 48 rather than 96.
    vis_StateSetSection(t.state, 0); // deliver every section
    int ndata = 0, npoints = 0, nsect = 0;
    vis_StateDataNum(t.state, 2, &ndata, &npoints, &nsect);
    EXPECT_EQ(ndata, 96);
    EXPECT_EQ(npoints, 8);
    EXPECT_EQ(nsect, 2);
    // Element 1 takes the first 96 words and element 2 the next 96, in dataset order.
    EXPECT_EQ(Values(t.state, 1), std::vector<float>(values.begin(), values.begin() + 96));
    EXPECT_EQ(Values(t.state, 2), std::vector<float>(values.begin() + 96, values.end()));
    int codes[2] = {}, layers[2] = {};
    // For element 2 this yields codes 7 and 8, and layer number 2 for its second section, taken
    // from Pack(7, 1) and Pack(8, 2).
    vis_StateDataLayers(t.state, 2, codes, layers);
    EXPECT_EQ(codes[0], 7);
    EXPECT_EQ(codes[1], 8);
    EXPECT_EQ(layers[1], 2);
    EXPECT_EQ(g_reads.modes.size(), 3u); // sections, layers, values
}

TEST_F(LManStateTest, CountsThatDoNotFitTheDatasetFailWithTheFormatError)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    struct Case
    {
        const char* what;
        std::function<void(TwoSections&)> change;
        const char* detail;
    };
    const Case cases[] = {
        {"one word short", [](TwoSections& s) { s.length = 191; }, "Improper dataset= S.EL:1"},
        {"three sections",
         [](TwoSections& s) {
             // Element 2 now asks 3 sections, and the 5 layer words fit 2 + 3. The 192 words
             // cannot hold 96 + 8 x 6 x 3 = 240, so the result dataset is named.
             s.packed[1] = Pack(3, 3);
             s.layers.push_back(Pack(1, 3));
         },
         "Improper dataset= S.EL:1"},
        {"three sections, layers for two", [](TwoSections& s) { s.packed[1] = Pack(3, 3); },
         "Improper dataset= LAYERS.E:1"},
        {"section words short", [](TwoSections& s) { s.packed.pop_back(); }, "Improper dataset= LAYPOS.E:1"},
        {"layers short", [](TwoSections& s) { s.layers.pop_back(); }, "Improper dataset= LAYERS.E:1"},
        {"sections beyond every buffer",
         [](TwoSections& s) {
             // A section count of 16,777,215 with no layers dataset. The result dataset is the one
             // that cannot back it.
             s.packed[0] = Pack(0, 0xFFFFFF);
             s.layers.clear();
         },
         "Improper dataset= S.EL:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoSections sections = DefaultSections();
        c.change(sections);
        // Values sized to the case's length, so Add copies exactly that many words, 191 in the
        // first case.
        const std::vector<float> values = Range(static_cast<int>(sections.length), 1.0f);
        Loader l(12, 2, [&](KitTestLib* lib) { sections.publish(lib, values); });
        Target t;
        vis_StateSetObject(t.state, 2070, mesh.gridFun());
        EXPECT_EQ(l.load(t.state, t.rprop, "S.EL:1"), SYS_ERROR_FORMAT);
        expectReport("vdm_LManLoadState", SYS_ERROR_FORMAT, c.detail);
        // Nothing is laid out before the counts are checked, and the library's mode is back to 0
        // after the failed load.
        EXPECT_EQ(t.state->maxvalues, 0); // no value storage laid out
        EXPECT_EQ(l.lib->mode1, 0);
    }
}

// With an entity index, the section words of the entities it does not list lay out no
// storage: element 1 is not listed, element 2 is (8 nodes, scalar, 2 sections).
TEST_F(LManStateTest, SectionsOfUnlistedEntitiesLayOutNoStorage)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    struct Case
    {
        const char* what;
        int unlisted;            // element 1's section word
        std::vector<int> layers; // empty: no "Link.Layers"
    };
    const Case cases[] = {
        // One word asking 16,777,215 sections x 8 nodes: half a gigabyte of storage that
        // no word of the dataset backs.
        {"hostile section word", Pack(0, 0xFFFFFF), {}},
        // A valid file: element 2 keeps its own layers, element 1 has no values and takes
        // no sections.
        {"layers of both elements", Pack(3, 2), {Pack(7, 1), Pack(8, 2), Pack(7, 3), Pack(8, 4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> values = Range(16, 1.0f);
        Loader l(12, 2, [&](KitTestLib* lib) {
            vdm_Dataset* ds = nullptr;
            // A one-row scalar at element nodes, 16 words: element 2's 8 nodes x 2 sections.
            vdm_ResultDefElemNodeSec(0, RType("TEMP"), 0, nullptr, nullptr, 0, 0, 0, 0, -4, 16, 1, 1, 1, 0, 0, &ds);
            vdm_DatasetAddAttValc(ds, "Link.Index", "INDEX:1");
            vdm_DatasetAddAttValc(ds, "Link.Section", "LAYPOS.E:1");
            if (!c.layers.empty())
                vdm_DatasetAddAttValc(ds, "Link.Layers", "LAYERS.E:1");
            Add(lib, ds, values.data());
            Ints(lib, "INDEX:1", 1, {2});
            // The first word belongs to element 1, which the index leaves out. The second belongs
            // to element 2.
            Ints(lib, "LAYPOS.E:1", 1, {c.unlisted, Pack(3, 2)});
            if (!c.layers.empty())
                Ints(lib, "LAYERS.E:1", 1, c.layers);
        });
        Target t;
        vis_StateSetObject(t.state, 2070, mesh.gridFun());
        ASSERT_EQ(l.load(t.state, t.rprop, "TEMP.EL:1"), 0);
        expectNoReport();
        EXPECT_LE(t.state->total, 32); // element 1: 8 nodes x 1 section; element 2: 8 x 2
        // Element 1 has no values, so its status is 0. Element 2 is the one listed by the index.
        EXPECT_EQ(Status(t.state), std::vector<int>({0, 1}));
        const int ix[2] = {1, 2};
        int nsects[2] = {};
        vis_StateDataSect(t.state, 2, ix, nsects);
        // An unlisted element counts one section, whatever its section word asks.
        EXPECT_EQ(nsects[0], 1);
        EXPECT_EQ(nsects[1], 2);
        vis_StateSetSection(t.state, 0);
        EXPECT_EQ(Values(t.state, 2), values);
        if (!c.layers.empty()) {
            int codes[2] = {}, layers[2] = {};
            vis_StateDataLayers(t.state, 2, codes, layers);
            // Element 2's layer words are the third and fourth, Pack(7, 3) and Pack(8, 4). Layer
            // words are counted for both elements even though element 1 is unlisted.
            EXPECT_EQ(std::vector<int>(codes, codes + 2), (std::vector<int>{7, 8}));
            EXPECT_EQ(std::vector<int>(layers, layers + 2), (std::vector<int>{3, 4}));
        }
    }
}

TEST_F(LManStateTest, UndefinedValuesAreSkippedAndPrinted)
{
    const float m = Marker();
    // Element 1 all markers; element 2 a marker third; element 3 markers first and fourth.
    const std::vector<float> values = {m, m, m, m, m, m, 1, 2, m, 4, 5, 6, m, m, 3, m, 5, 6};
    struct Case
    {
        int nodata, print;
        std::vector<int> status;
        const char* printed;
    };
    const Case cases[] = {
        {1, 0, {0, 1, 0}, ""},
        {1, 1, {0, 1, 1},
         "NODATA, ind= 2, j= 2, nix= 1, nsec= 1\nNODATA, ind= 3, j= 2, nix= 1, nsec= 1\n"
         "NODATA, ind= 3, j= 3, nix= 1, nsec= 1\n"},
        {0, 1, {1, 1, 1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodata * 10 + c.print);
        Loader l(0, 3, [&](KitTestLib* lib) {
            vdm_Dataset* ds = nullptr;
            vdm_ResultDefElem(RType("S"), 0, nullptr, nullptr, 0, 0, 0, 6, 3, 1, 0, 0, &ds);
            Add(lib, ds, values.data());
        });
        vdm_LManSetParami(l.lman, LMAN_NODATA, c.nodata);
        vdm_LManSetParami(l.lman, LMAN_NODATAPRINT, c.print);
        Target t;
        testing::internal::CaptureStdout();
        EXPECT_EQ(l.load(t.state, t.rprop, "S.E:1"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(Status(t.state), c.status);
        // The manager sets the library's mode 1 to the LMAN_NODATA value for the single read, then
        // sets it back to 0.
        EXPECT_EQ(g_reads.modes, std::vector<int>{c.nodata});
        EXPECT_EQ(l.lib->mode1, 0);
        if (c.print && c.nodata) {
            // Here the markers read back as 0: element 3's m, m, 3, m, 5, 6 becomes 0, 0, 3, 0, 5,
            // 6.
            EXPECT_EQ(Values(t.state, 2), std::vector<float>({1, 2, 0, 4, 5, 6}));
            EXPECT_EQ(Values(t.state, 3), std::vector<float>({0, 0, 3, 0, 5, 6}));
        } else {
            // In the other cases element 2's third value keeps the marker bits, which read as NaN.
            EXPECT_TRUE(std::isnan(Values(t.state, 2)[2]));
        }
    }
}

TEST_F(LManStateTest, UndefinedMarkersOfDoubleAndIntegerData)
{
    // All 64 bits set is the double marker. The integer dataset uses -1 for its undefined node.
    std::uint64_t bits = ~0ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    const std::vector<double> doubles = {1.5, m, 3.5};
    const std::vector<int> ints = {4, -1, 6};
    Loader l(3, 0, [&](KitTestLib* lib) {
        KitTestLibAddText(KitTestLibPublish(lib, "TEMP.N:1", 1, 3, SYS_DOUBLE, doubles.data()), "DataType",
                          "Scalar");
        KitTestLibAddText(KitTestLibPublish(lib, "TEMP.N:2", 1, 3, SYS_INTEGER, ints.data()), "DataType",
                          "Scalar");
    });
    Target t;
    EXPECT_EQ(l.load(t.state, t.rprop, "TEMP.N:1"), 0);
    EXPECT_EQ(Status(t.state), std::vector<int>({1, 0, 1}));
    EXPECT_EQ(Values(t.state, 3), std::vector<float>({3.5f}));
    EXPECT_EQ(l.load(t.state, t.rprop, "TEMP.N:2"), 0);
    EXPECT_EQ(Status(t.state), std::vector<int>({1, 0, 1}));
    // Integer data sets the integer flag and loads with precision 2. Node 3 then reads 6 as a
    // float.
    EXPECT_EQ(t.state->integerflag, 1);
    EXPECT_EQ(t.state->precision, 2);
    EXPECT_EQ(Values(t.state, 3), std::vector<float>({6.0f}));
}

TEST_F(LManStateTest, ComplexPairs)
{
    // Two nodes, vectors of (real, imaginary) pairs.
    const std::vector<float> floats = Range(12, 1.0f);
    std::vector<double> doubles(floats.begin(), floats.end());
    Loader l(2, 0, [&](KitTestLib* lib) {
        vdm_Dataset* ds = nullptr;
        vdm_ResultDefNodeSec(0, RType("D"), 0, nullptr, nullptr, 0, 6, 0, 0, 3, 2, 1, 0, 0, &ds);
        Add(lib, ds, floats.data());
        // The second definition uses double data. doubles holds the same numbers as floats, so
        // both loads can be checked against floats.
        vdm_ResultDefNodeSec(0, RType("D"), 0, nullptr, nullptr, 1, 5, 0, 0, 3, 2, 2, 0, 0, &ds);
        Add(lib, ds, doubles.data());
    });
    Target t;
    ASSERT_EQ(l.load(t.state, t.rprop, "D.N:1"), 0);
    int mode = 0, magphase = 0;
    vis_StateGetComplexMode(t.state, &mode);
    vis_StateGetMagPhase(t.state, &magphase);
    // The first dataset's definition gives complex mode 5 and magnitude-phase pairs. The second
    // gives magphase 0, and its double data sets precision 4.
    EXPECT_EQ(mode, 5);
    EXPECT_EQ(magphase, 1);
    EXPECT_EQ(t.state->precision, 2);
    EXPECT_EQ(Values(t.state, 2), std::vector<float>(floats.begin() + 6, floats.end()));

    ASSERT_EQ(l.load(t.state, t.rprop, "D.N:2"), 0);
    vis_StateGetMagPhase(t.state, &magphase);
    EXPECT_EQ(magphase, 0);
    EXPECT_EQ(t.state->precision, 4);
    EXPECT_EQ(Values(t.state, 1), std::vector<float>(floats.begin(), floats.begin() + 6));
    expectNoReport();
}

TEST_F(LManStateTest, EntityIndexDatasets)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    struct Case
    {
        const char* what;
        const char* name; // the result
        int rows;         // of the index dataset
        std::vector<int> index;
        const char* failure; // null: loads
    };
    const Case cases[] = {
        {"nodes 4 and 2", "TEMP.N:1", 1, {4, 2}, nullptr},
        {"node beyond the model", "TEMP.N:1", 1, {4, 13}, "Improper dataset= INDEX:1"},
        {"three rows", "TEMP.N:1", 3, {4, 2, 1}, "Improper dataset= INDEX:1"},
        {"faces 2 and 6", "PRES.EF:1", 2, {1, 2, 2, 6}, nullptr},
        {"face 7 of a hexahedron", "PRES.EF:1", 2, {1, 2, 2, 7}, "Improper dataset= INDEX:1"},
        {"element 0", "PRES.EF:1", 2, {0, 2, 2, 6}, "Improper dataset= INDEX:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> values = {40, 20};
        Loader l(12, 2, [&](KitTestLib* lib) {
            vdm_Dataset* ds = nullptr;
            if (c.name[0] == 'T')
                vdm_ResultDefNode(RType("TEMP"), 0, nullptr, nullptr, 0, 0, 0, 1, 2, 1, 0, 0, &ds);
            else
                vdm_ResultDefGeneral(RType("PRES"), 0, nullptr, nullptr, 0, 0, 3, 0, nullptr, 2, 1, 2, 1, 0, 0, &ds);
            vdm_DatasetAddAttValc(ds, "Link.Index", "INDEX:1");
            Add(lib, ds, values.data());
            // The result is slot 0 and the index is slot 1, with c.index.size() / c.rows columns.
            Ints(lib, "INDEX:1", c.rows, c.index);
        });
        Target t;
        vis_StateSetObject(t.state, 2070, mesh.gridFun());
        const int code = l.load(t.state, t.rprop, c.name);
        if (c.failure) {
            EXPECT_EQ(code, SYS_ERROR_FORMAT);
            expectReport("vdm_LManLoadState", SYS_ERROR_FORMAT, c.failure);
            continue;
        }
        EXPECT_EQ(code, 0);
        expectNoReport();
        if (c.rows == 1) {
            // All 12 nodes become entities, but only the listed ones have status 1. Values follow
            // index order: 40 goes to node 4 and 20 to node 2.
            EXPECT_EQ(t.state->nument, 12);
            std::vector<int> status(12, 0);
            status[1] = status[3] = 1;
            EXPECT_EQ(Status(t.state), status);
            EXPECT_EQ(Values(t.state, 4), std::vector<float>{40});
            EXPECT_EQ(Values(t.state, 2), std::vector<float>{20});
        } else {
            // With faces, the entities are the 2 elements. Column 1 (1, 2) takes 40 and column 2
            // (2, 6) takes 20.
            EXPECT_EQ(t.state->nument, 2);
            float v = 0;
            int id = 2;
            vis_StateData(t.state, 1, &id, &v);
            EXPECT_EQ(v, 20);
            id = 1;
            vis_StateData(t.state, 1, &id, &v);
            EXPECT_EQ(v, 40);
        }
    }
}

TEST_F(LManStateTest, CoordinateSystemsByLink)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    struct Case
    {
        // `cid` is the "Link.Cid" text and `rotang` adds "Link.RotAng". `system` and `systemtype`
        // are the values the state must report after the load.
        const char* name;
        const char* cid;  // null: none
        bool rotang;
        int system, systemtype;
    };
    const Case cases[] = {
        {"S.E:1", nullptr, false, 0, 4},       {"S.E:1", "ERS.CID.E", false, 1, 4},
        {"S.E:1", "EMT.CID.E", false, 3, 4},   {"S.E:1", "EMT.CID.E", true, 2, 4},
        {"D.N:1", "DOF.CID.N", false, 1, 1},   {"S.EL:1", "DOF.CID.N", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.cid ? c.cid : "-"));
        // 96 words cover the largest layout, the element-node stresses. The node and element
        // datasets use fewer.
        const std::vector<float> values(96, 1.0f);
        Loader l(12, 2, [&](KitTestLib* lib) {
            vdm_Dataset* ds = nullptr;
            if (c.name[0] == 'D')
                vdm_ResultDefNode(RType("D"), 0, nullptr, nullptr, 0, 0, 0, 3, 12, 1, 0, 0, &ds);
            else if (c.name[3] == 'L')
                vdm_ResultDefElemNode(RType("S"), 0, nullptr, nullptr, 0, 0, 0, 96, 6, 2, 1, 0, 0, &ds);
            else
                vdm_ResultDefElem(RType("S"), 0, nullptr, nullptr, 0, 0, 0, 6, 2, 1, 0, 0, &ds);
            if (c.cid)
                vdm_DatasetAddAttValc(ds, "Link.Cid", c.cid);
            if (c.rotang)
                vdm_DatasetAddAttValc(ds, "Link.RotAng", "ROTANG.E:1");
            Add(lib, ds, values.data());
        });
        Target t;
        vis_StateSetObject(t.state, 2070, mesh.gridFun());
        t.state->system = 3; // a load starts from the global system
        EXPECT_EQ(l.load(t.state, t.rprop, c.name), 0);
        expectNoReport();
        int system = -1;
        vis_StateGetSystem(t.state, &system);
        EXPECT_EQ(system, c.system);
        EXPECT_EQ(t.state->systemtype, c.systemtype);
    }
}

TEST_F(LManStateTest, FailureTexts)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    Loader l(12, 2, [](KitTestLib* lib) {
        vdm_Dataset* ds = nullptr;
        vdm_ResultDefElemNode(RType("S"), 0, nullptr, nullptr, 0, 0, 0, 96, 6, 2, 1, 0, 0, &ds);
        Add(lib, ds, nullptr);
        vdm_ResultDefElem(RType("S"), 0, nullptr, nullptr, 0, 0, 0, 6, 2, 2, 0, 0, &ds);
        Add(lib, ds, nullptr);
        vdm_ResultDefNodeSec(2, RType("D"), 0, nullptr, nullptr, 0, 0, 0, 0, 3, 12, 1, 0, 0, &ds);
        Add(lib, ds, nullptr);
        KitTestLibAddText(KitTestLibPublish(lib, "TEMP.N:1", 1, 12, SYS_FLOAT, nullptr), "Link.Index", "GONE:1");
    });
    Target t;
    // A null state, a null result property and a manager without a data function each report
    // SYS_ERROR_NULLOBJECT and name the missing object.
    vdm_LManLoadState(l.lman, nullptr, t.rprop);
    expectReport("vdm_LManLoadState", SYS_ERROR_NULLOBJECT, "State object");
    vdm_LManLoadState(l.lman, t.state, nullptr);
    expectReport("vdm_LManLoadState", SYS_ERROR_NULLOBJECT, "RProp object");
    vdm_LMan* bare = vdm_LManBegin();
    vdm_LManLoadState(bare, t.state, t.rprop);
    expectReport("vdm_LManLoadState", SYS_ERROR_NULLOBJECT, "DataFun object");
    EXPECT_EQ(vsy_ObjectError(bare), SYS_ERROR_NULLOBJECT);
    vdm_LManEnd(bare);

    // The element-node result needs the state's grid function, which is not attached yet.
    EXPECT_EQ(l.load(t.state, t.rprop, "S.EL:1"), SYS_ERROR_NULLOBJECT);
    expectReport("vdm_LManLoadState", SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_StateSetObject(t.state, 2070, mesh.gridFun());
    EXPECT_EQ(l.load(t.state, t.rprop, "S.EL:7"), SYS_ERROR_VALUE);
    expectReport("vdm_LManLoadState", SYS_ERROR_VALUE, "Dataset not found= S.EL:7");
    vis_RPropSetDatasetName(t.rprop, "S.EL:1");
    // A dataset index takes the place of the name. Slot 1 holds the element result, whose entity
    // type differs from the named S.EL:1.
    vis_RPropSetDataset(t.rprop, 1); // S.E:2
    vdm_LManLoadState(l.lman, t.state, t.rprop);
    expectReport("vdm_LManLoadState", SYS_ERROR_OPERATION, "Non matching entity types");
    // An index past the 4 slots is reported as not found under the state's dataset name.
    vis_RPropSetDataset(t.rprop, 9);
    vdm_LManLoadState(l.lman, t.state, t.rprop);
    expectReport("vdm_LManLoadState", SYS_ERROR_VALUE, "Dataset not found= S.EL:1");
    // -1 returns to lookup by name.
    vis_RPropSetDataset(t.rprop, -1);
    // No dataset of this name was published. The error is still the history one, not "not found",
    // so history names are rejected before any lookup.
    EXPECT_EQ(l.load(t.state, t.rprop, "HIST.D.N:1"), SYS_ERROR_OPERATION);
    expectReport("vdm_LManLoadState", SYS_ERROR_OPERATION, "History dataset");
    // The result exists, but its "Link.Index" names a dataset the library lacks, and the detail
    // names the linked dataset.
    EXPECT_EQ(l.load(t.state, t.rprop, "TEMP.N:1"), SYS_ERROR_VALUE);
    expectReport("vdm_LManLoadState", SYS_ERROR_VALUE, "Dataset not found= GONE:1");
    // None of these failures reach a read.
    EXPECT_TRUE(g_reads.modes.empty());
}

TEST_F(LManStateTest, AFailedReadRestoresTheLibrarysMode)
{
    const std::vector<float> values = Range(6, 1.0f);
    // 2 nodes with 3 values each. Node 2's values are 4, 5, 6.
    Loader l(2, 0, [&](KitTestLib* lib) { KitTestLibPublish(lib, "D.N:1", 3, 2, SYS_FLOAT, values.data()); });
    Target t;
    g_reads.fail = true;
    EXPECT_EQ(l.load(t.state, t.rprop, "D.N:1"), SYS_ERROR_FILE);
    expectReport("KitTestLibReadDataset", SYS_ERROR_FILE, "Read failed");
    // The one read ran with mode 1, and the mode is back to 0 after it failed.
    EXPECT_EQ(g_reads.modes, std::vector<int>{1});
    EXPECT_EQ(l.lib->mode1, 0);
    EXPECT_EQ(vdm_DataFunError(l.df), 0); // taken by the manager
    // Nothing is laid out by the failed load, so the same state can be loaded again with no reset.
    EXPECT_EQ(t.state->maxvalues, 0);

    g_reads.fail = false;
    EXPECT_EQ(l.load(t.state, t.rprop, "D.N:1"), 0);
    EXPECT_EQ(Values(t.state, 2), std::vector<float>({4, 5, 6}));
}

// The test model loaded through the manager, then results published in the same library
// loaded on the loaded model's mesh: a node vector in the nodes' own systems with one node
// undefined, stresses at the nodes of the two hexahedra in two sections (listed by an
// entity index among the model's seven elements), complex temperatures.
TEST_F(LManStateTest, ResultsOnTheLoadedTestModel)
{
    KitTestModel* source = KitTestModelBegin();
    const float m = Marker();
    // Node 7 (zero-based 6, words 18 to 20) is set to markers, so its status must be 0.
    std::vector<float> d = Range(36, 1.0f); // node n: 3n - 2, 3n - 1, 3n
    d[18] = d[19] = d[20] = m;              // node 7
    const std::vector<float> s = Range(192, 0.5f);
    // Two words per node. Node 5 takes words 8 and 9, which hold 9 and 10.
    const std::vector<float> c = Range(24, 1.0f); // (magnitude, phase) by node
    Loader l(0, 0, [&](KitTestLib* lib) {
        KitTestModelPublish(lib, source);
        vdm_Dataset* ds = nullptr;
        vdm_ResultDefNode(RType("D"), 0, nullptr, nullptr, 0, 0, 1, 3, 12, 1, 0, 0, &ds);
        Add(lib, ds, d.data());
        vdm_ResultDefElemNodeSec(0, RType("S"), 0, nullptr, nullptr, 0, 0, 0, 0, -4, 192, 6, 2, 1, 0, 0, &ds);
        vdm_DatasetAddAttValc(ds, "Link.Index", "HEXES:1");
        vdm_DatasetAddAttValc(ds, "Link.Section", "LAYPOS.E:1");
        Add(lib, ds, s.data());
        Ints(lib, "HEXES:1", 1, {1, 2});
        // One section word per model element. Only elements 1 and 2, the ones HEXES:1 lists, have
        // 2 sections.
        Ints(lib, "LAYPOS.E:1", 1, {Pack(3, 2), Pack(3, 2), 0, 0, 0, 0, 0});
        vdm_ResultDefNodeSec(0, RType("TEMP"), 0, nullptr, nullptr, 0, 6, 0, 0, 1, 12, 1, 0, 0, &ds);
        Add(lib, ds, c.data());
        // The library keeps the pattern object of its first pattern search: make it here.
        int count = 0, index = 0;
        // Made inside the builder, so the pattern object already exists when `before` is counted
        // and is not taken for a leak.
        vdm_LibrarySearch(lib->library, "*", 1, &index, &count);
    });
    // The counts come from the published model, not from the Loader's zeros.
    ASSERT_EQ(l.lib->numElems, 7);
    // Everything allocated from here to the final check must be freed by vis_ModelDelete and the
    // end of the state and result property.
    const std::size_t before = liveBlocks();
    vis_Model* model = vis_ModelBegin();
    vdm_LManLoadModel(l.lman, model);
    ASSERT_EQ(vsy_ObjectError(l.lman), 0);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    ASSERT_NE(object, nullptr);
    {
        Target t;
        vis_StateSetObject(t.state, 2070, object);

        ASSERT_EQ(l.load(t.state, t.rprop, "D.N:1"), 0);
        EXPECT_EQ(t.state->nument, 12);
        std::vector<int> status(12, 1);
        status[6] = 0;
        EXPECT_EQ(Status(t.state), status);
        EXPECT_EQ(Values(t.state, 3), std::vector<float>({7, 8, 9}));
        // Node 12 takes the last three words, 3 x 12 - 2 = 34 to 36.
        EXPECT_EQ(Values(t.state, 12), std::vector<float>({34, 35, 36}));
        int system = -1;
        vis_StateGetSystem(t.state, &system);
        EXPECT_EQ(system, 1); // by the nodes' "DOF.CID.N", which the model published
        EXPECT_EQ(t.state->systemtype, 1);

        ASSERT_EQ(l.load(t.state, t.rprop, "S.EL:1"), 0);
        int nument = 0, parent = 0, child = 0, datatype = 0;
        vis_StateInq(t.state, &nument, &parent, &child, &datatype);
        // The index spans all 7 model elements. Elements 3 to 7 are unlisted and have status 0.
        EXPECT_EQ(nument, 7);
        EXPECT_EQ(child, 1);
        EXPECT_EQ(datatype, VIS_TENSOR);
        EXPECT_EQ(Status(t.state), std::vector<int>({1, 1, 0, 0, 0, 0, 0}));
        const int ix[2] = {1, 2};
        int nsects[2] = {};
        vis_StateDataSect(t.state, 2, ix, nsects);
        EXPECT_EQ(std::vector<int>(nsects, nsects + 2), (std::vector<int>{2, 2}));
        vis_StateSetSection(t.state, 0);
        EXPECT_EQ(Values(t.state, 1), std::vector<float>(s.begin(), s.begin() + 96));
        EXPECT_EQ(Values(t.state, 2), std::vector<float>(s.begin() + 96, s.end()));

        ASSERT_EQ(l.load(t.state, t.rprop, "TEMP.N:1"), 0);
        int magphase = 0;
        vis_StateGetMagPhase(t.state, &magphase);
        EXPECT_EQ(magphase, 1);
        // Node 5's (magnitude, phase) pair read back as 9 and 10.
        EXPECT_EQ(Values(t.state, 5), std::vector<float>({9, 10}));
        expectNoReport();
    }
    // vis_ModelDelete releases what the loaded model holds, and vis_ModelEnd then releases the
    // model itself.
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    EXPECT_EQ(liveBlocks(), before);
    KitTestModelEnd(source);
}

TEST_F(LManStateTest, EveryAllocationFailureLeavesNothingBehind)
{
    KitTestMesh mesh(12);
    TwoHexes(mesh);
    vis_GridFun* gridfun = mesh.gridFun();
    const std::vector<float> values = Range(192, 1.0f);
    const TwoSections sections = DefaultSections();
    Loader l(12, 2, [&](KitTestLib* lib) {
        sections.publish(lib, values);
        vdm_Dataset* ds = nullptr;
        // A node result with 2 words per value, using the first 72 of the shared values.
        vdm_ResultDefNodeSec(0, RType("D"), 0, nullptr, nullptr, 1, 6, 2, 1, 3, 12, 1, 0, 0, &ds);
        Add(lib, ds, values.data());
        // Element 2 listed by an index, with sections and layers.
        vdm_ResultDefElemNodeSec(0, RType("TEMP"), 0, nullptr, nullptr, 0, 0, 0, 0, -4, 16, 1, 1, 1, 0, 0, &ds);
        vdm_DatasetAddAttValc(ds, "Link.Index", "INDEX:1");
        vdm_DatasetAddAttValc(ds, "Link.Section", "LAYPOS.E:1");
        vdm_DatasetAddAttValc(ds, "Link.Layers", "LAYERS.E:1");
        Add(lib, ds, values.data());
        Ints(lib, "INDEX:1", 1, {2});
    });
    for (const char* name : {"S.EL:1", "D.N:1", "TEMP.EL:1"}) {
        SCOPED_TRACE(name);
        // Builds and ends its own state and result property on each run. Either may be null when
        // an allocation fails, and the load is then skipped.
        auto cycle = [&] {
            vis_State* state = vis_StateBegin();
            vis_RProp* rprop = vis_RPropBegin();
            if (state && rprop) {
                vis_StateSetObject(state, 2070, gridfun);
                vis_RPropSetDatasetName(rprop, name);
                vdm_LManLoadState(l.lman, state, rprop);
            }
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
            vsy_ObjectError(l.lman);
        };
        // A first run lets the library make its one-time search objects. forEachAllocationFailure
        // then checks, for each allocation of the cycle in turn, that a failure there leaves no
        // blocks live.
        cycle(); // searches made once are kept by the library
        EXPECT_TRUE(forEachAllocationFailure(cycle));
        // A load that stops partway still returns the library's mode to 0.
        EXPECT_EQ(l.lib->mode1, 0);
    }
    // Drops the reports left by the failed allocations. Their count and text depend on where each
    // cycle stopped.
    clearReports();
}

} // namespace

} // namespace l_man_state_test
