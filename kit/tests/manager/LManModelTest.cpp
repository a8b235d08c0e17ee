// Loading a model through the library manager: the test model published through the
// model definers comes back with every object and value; inconsistent datasets fail with
// the format error; failure texts; allocation failures leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/manager/LManModelFixture.h"

namespace l_man_model_test {

namespace {

// Each test opens the test format library, either with the published test model (possibly edited)
// or with a library built by hand. It then calls vdm_LManLoadModel to fill the fixture's empty
// model and reads the results back through the model's objects and hash tables. Loaded values are
// compared with the source model's own objects or with fixed values of the test model. Failure
// cases check the reporting function, the error code and text, whether a connectivity was
// attached, and that deleting the model brings liveBlocks back to its count from before the load.
// Manager parameters set before a load choose what is loaded, the precision and the node order.
class LManModelTest : public LManModelFixture
{
};

TEST_F(LManModelTest, LoadsEveryObject)
{
    open();
    // The count is taken after the library is open, so the check at the end covers only the blocks
    // the load itself made.
    const std::size_t before = liveBlocks();
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    ASSERT_EQ(vsy_ObjectError(lman), 0);

    int param = 0;
    vis_ModelGetParam(model, &param);
    EXPECT_EQ(param, 42);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    ASSERT_NE(c, nullptr);
    // The loaded connectivity is a new object built from the datasets, not the source model's
    // object.
    EXPECT_NE(c, source->connect);
    int nnode = 0, nelem = 0;
    vis_ConnectInq(c, &nnode, &nelem);
    EXPECT_EQ(nnode, 12);
    EXPECT_EQ(nelem, 7);
    // Topology and node lists of elements 1 to 7 are compared against the source connectivity,
    // element by element.
    for (int e = 1; e <= 7; ++e) {
        int a[4], b[4];
        vis_ConnectTopology(c, e, &a[0], &a[1], &a[2], &a[3]);
        vis_ConnectTopology(source->connect, e, &b[0], &b[1], &b[2], &b[3]);
        EXPECT_EQ(std::vector<int>(a, a + 4), std::vector<int>(b, b + 4)) << "element " << e;
        int na = 0, nb = 0, la[32] = {}, lb[32] = {};
        vis_ConnectElemNode(c, e, &na, la);
        vis_ConnectElemNode(source->connect, e, &nb, lb);
        EXPECT_EQ(std::vector<int>(la, la + na), std::vector<int>(lb, lb + nb)) << "element " << e;
    }
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    // These spot checks read fixed values of the test model rather than comparing with the source;
    // element 3 comes back with shape -1.
    vis_ConnectTopology(c, 6, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, 9);
    EXPECT_EQ(maxi, 16);
    EXPECT_EQ(maxk, 4);
    vis_ConnectTopology(c, 3, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, -1);
    double x[3];
    const int node = 12;
    vis_ConnectCoordsdv(c, 1, &node, x);
    EXPECT_EQ(std::vector<double>(x, x + 3), (std::vector<double>{2, 1, 1}));
    int index = 0;
    // User ids map back to indices: element id 205 is element 5 and node id 107 is node 7.
    vis_ConnectElemIndex(c, 205, &index);
    EXPECT_EQ(index, 5);
    vis_ConnectNodeIndex(c, 107, &index);
    EXPECT_EQ(index, 7);
    int e5 = 5, n3 = 3, e2 = 2, value = 0;
    // Single-element association lookups by type; each expected value is one the test model
    // published for that element.
    vis_ConnectElemAssoc(c, 4, 1, &e5, &value);
    EXPECT_EQ(value, -2);
    vis_ConnectElemAssoc(c, 1, 1, &e2, &value);
    EXPECT_EQ(value, 2);
    vis_ConnectElemAssoc(c, 0, 1, &e5, &value);
    EXPECT_EQ(value, 2);
    vis_ConnectNodeAssoc(c, 4, 1, &n3, &value);
    EXPECT_EQ(value, 5);
    char name[VIS_NAME_SIZE];
    vis_ConnectPartName(c, 2, name);
    EXPECT_STREQ(name, "Right");
    double normal[12];
    int has = 0;
    vis_ConnectHasElemNorm(c, 5, 1, &has);
    EXPECT_EQ(has, 1);
    // The face normals of element 5 come back flattened, and entry 7 is compared against the
    // published value.
    vis_ConnectElemNormdv(c, 5, 1, normal);
    EXPECT_DOUBLE_EQ(normal[7], 0.6);

    vis_ModelGetObject(model, VIS_OBJ_UNITS, &object);
    auto* units = static_cast<vis_Units*>(object);
    ASSERT_NE(units, nullptr);
    // Base and conversion are compared for every kind except 5; all seven factors are compared
    // below.
    for (int kind : {1, 2, 3, 4, 6, 7}) {
        int a = 0, b = 0;
        vis_UnitsGetBase(units, kind, &a);
        vis_UnitsGetBase(source->units, kind, &b);
        EXPECT_EQ(a, b) << kind;
        vis_UnitsGetConv(units, kind, &a);
        vis_UnitsGetConv(source->units, kind, &b);
        EXPECT_EQ(a, b) << kind;
    }
    for (int kind = 1; kind <= 7; ++kind) {
        double a = 0, b = 0;
        vis_UnitsGetFactor(units, kind, &a);
        vis_UnitsGetFactor(source->units, kind, &b);
        EXPECT_EQ(a, b) << kind;
    }

    vis_ModelGetObject(model, VIS_OBJ_GPROP, &object);
    auto* gprop = static_cast<vis_GProp*>(object);
    ASSERT_NE(gprop, nullptr);
    int g0 = 0;
    // Global properties are looked up by their integer keys, including the negative key, and must
    // match the values the test model set.
    vis_GPropValueInteger(gprop, 0, &g0);
    EXPECT_EQ(g0, 7);
    char title[VIS_GPROP_TEXT] = {};
    vis_GPropValueString(gprop, 3, title);
    EXPECT_STREQ(title, "Test model");
    int solver = 0;
    vis_GPropValueInteger(gprop, -5000000, &solver);
    EXPECT_EQ(solver, 3);

    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &object);
    EXPECT_NE(object, nullptr);

    // Thicknesses of the shells only; the element system of element 5.
    auto* thick = lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 2);
    ASSERT_NE(thick, nullptr);
    double t[8] = {};
    vis_ElemDatDatadv(thick, 4, 1, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), (std::vector<double>{0.5, 0.51, 0.52, 0.53}));
    vis_ElemDatHasData(thick, 1, 1, &has);
    EXPECT_EQ(has, 0);
    // Table key 28 holds the element system directions, read as floats. Element 5 has one; element
    // 4 has none.
    auto* ers = lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 28);
    ASSERT_NE(ers, nullptr);
    float dir[3] = {};
    vis_ElemDatData(ers, 5, 1, dir);
    EXPECT_EQ(std::vector<float>(dir, dir + 3), (std::vector<float>{0, 1, 0}));
    vis_ElemDatHasData(ers, 4, 1, &has);
    EXPECT_EQ(has, 0);

    // Coordinate systems by id.
    for (int id : {5, 9}) {
        // Each system id is looked up in both models. The origin fills a[0..2] and the three
        // vectors fill a[3..11], so all 12 doubles are compared.
        auto* cs = lookup<vis_CoordSys>(VIS_OBJ_COORDSYS, id);
        void* src = nullptr;
        vsy_HashTableLookup(source->csys, id, &src);
        ASSERT_NE(cs, nullptr) << id;
        double a[12], b[12];
        vis_CoordSysGetOriginVectorsdv(cs, a, a + 3);
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(src), b, b + 3);
        EXPECT_EQ(std::vector<double>(a, a + 12), std::vector<double>(b, b + 12)) << id;
        EXPECT_EQ(cs->type, id == 5 ? 1 : 2);
    }

    // Sets.
    auto* base = lookup<vis_IdTran>(VIS_OBJ_NODESETS, 3);
    ASSERT_NE(base, nullptr);
    int count = 0, id = 0, parent = 0, child = 0;
    vis_IdTranCount(base, 0, &count);
    EXPECT_EQ(count, 3);
    vis_IdTranGetId(base, 3, &id);
    EXPECT_EQ(id, 3);
    vis_IdTranGetEntType(base, &parent, &child);
    EXPECT_EQ(parent, 1);
    vis_IdTranGetName(base, name);
    EXPECT_STREQ(name, "Base");
    vis_UProp* uprop = nullptr;
    vis_IdTranGetUProp(base, &uprop);
    ASSERT_NE(uprop, nullptr);
    char uname[64] = {};
    int dims[4] = {}, datatype = 0, color = 0;
    vis_UPropGetType(uprop, 1, uname, dims, &datatype);
    EXPECT_STREQ(uname, "Color");
    vis_UPropValueInteger(uprop, 1, &color);
    EXPECT_EQ(color, 4);
    auto* elems = lookup<vis_IdTran>(VIS_OBJ_ELEMSETS, 5);
    ASSERT_NE(elems, nullptr);
    vis_IdTranGetEntType(elems, &parent, &child);
    EXPECT_EQ(parent, 4);
    // The entity set keeps its child type, its entries, its set type and its name, as well as its
    // parent type.
    auto* skin = lookup<vis_IdTran>(VIS_OBJ_ENTSETS, 7);
    ASSERT_NE(skin, nullptr);
    vis_IdTranGetEntType(skin, &parent, &child);
    EXPECT_EQ(child, 3);
    int ent = 0, type = 0;
    vis_IdTranGetEnt(skin, 2, &ent);
    EXPECT_EQ(ent, 3);
    vis_IdTranGetType(skin, &type);
    EXPECT_EQ(type, 2);
    vis_IdTranGetName(skin, name);
    EXPECT_STREQ(name, "Skin");

    // Every block the load made goes with the model.
    vis_ModelDelete(model);
    expectNoReport();
    EXPECT_EQ(liveBlocks(), before);
}

TEST_F(LManModelTest, ParametersSelectWhatIsLoaded)
{
    open();
    // Element data and sets are switched off and precision 2 is asked for before the load; the
    // parameters act only on the next load.
    vdm_LManSetParami(lman, LMAN_ELEMDATA, 0);
    vdm_LManSetParami(lman, LMAN_SETS, 0);
    vdm_LManSetParami(lman, LMAN_MODELPRECISION, 2);
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    EXPECT_EQ(lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 2), nullptr);
    EXPECT_NE(lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 28), nullptr); // not element-node data
    // With sets off, the set tables are never made: the lookup gives null, not an empty table.
    EXPECT_EQ(table(VIS_OBJ_NODESETS), nullptr);
    EXPECT_EQ(table(VIS_OBJ_ENTSETS), nullptr);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    EXPECT_EQ(static_cast<vis_Connect*>(object)->ipre, 2);
}

// Numbered association datasets: later material ids are added where not 0, later class
// datasets replace the classes.
TEST_F(LManModelTest, NumberedAssociations)
{
    // Two numbered datasets are added after the test model, each with one value for each of the 7
    // elements.
    open([](KitTestLib* l) {
        // Only element 2 gets a nonzero id, 9; the zeros add nothing to the other elements.
        const int mid[7] = {0, 9, 0, 0, 0, 0, 0};
        KitTestLibPublish(l, "MID.E:1", 1, 7, SYS_INTEGER, mid);
        const int classes[7] = {3, 3, 0, 3, 3, 3, 0};
        KitTestLibPublish(l, "ELEM.TYPE.E:1", 1, 7, SYS_INTEGER, classes);
    });
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int n = 0, values[4] = {};
    // Element 2 keeps its own value 2 and gains 9; element 1, whose entry is 0, keeps a single
    // value.
    vis_ConnectAllElemAssoc(c, 1, 2, &n, values);
    EXPECT_EQ(std::vector<int>(values, values + n), (std::vector<int>{2, 9}));
    vis_ConnectAllElemAssoc(c, 1, 1, &n, values);
    EXPECT_EQ(n, 1);
    int e = 4, v = 0;
    vis_ConnectElemAssoc(c, 0, 1, &e, &v);
    // The class dataset replaces the classes rather than adding to them, so element 4 now reads 3.
    EXPECT_EQ(v, 3);
    // No shell left: no thicknesses are taken.
    auto* thick = lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 2);
    // has starts at 1 so that a call which wrote nothing would not pass.
    int has = 1;
    // Element 4 carried thickness in the full load; after its class is replaced it has none.
    vis_ElemDatHasData(thick, 4, 1, &has);
    EXPECT_EQ(has, 0);
}

// A library of packed topologies only, first in the library; a blank element's shape
// field 0xF is -1. Element-node result systems advance by the element's node count.
TEST_F(LManModelTest, PackedTopologyAndElementNodeSystems)
{
    // Counts are set by hand because no test model is published into this library.
    lib->numNodes = 4;
    lib->numElems = 3;
    lib->build = [](KitTestLib* l) {
        // Only the top four bits are set. Element 1 is blank, element 2 has shape field 3 and
        // element 3 has shape field 1.
        const int topo[3] = {static_cast<int>(0xF0000000u), 3 << 28, 1 << 28};
        KitTestLibPublish(l, "ELEM.TOPO.E", 1, 3, SYS_INTEGER, topo);
        const float x[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        KitTestLibPublish(l, "X.N", 3, 4, SYS_FLOAT, x);
        const int conn[6] = {1, 2, 3, 4, 1, 3};
        // The dataset is published without values, resized to 6 entries and then given raw bytes.
        // Element 1 has no nodes, element 2 has nodes 1 to 4 and element 3 has nodes 1 and 3.
        vdm_Dataset* d = KitTestLibPublish(l, "ELEM.NODE.EL", 1, 3, SYS_INTEGER, nullptr);
        vdm_DatasetResize(d, 6, 1, 3);
        l->values.back().assign(reinterpret_cast<const unsigned char*>(conn),
                                reinterpret_cast<const unsigned char*>(conn) + sizeof conn);
        const int csys[3] = {0, 0, -2};
        KitTestLibPublish(l, "ERS.CID.E", 1, 3, SYS_INTEGER, csys);
        float ers[18] = {};
        // The 18 floats are 6 node triples. Element 1 uses none, element 2 uses entries 0 to 11,
        // so element 3's first node starts at 12 and its second at 15.
        ers[12] = 7; // element 3 starts after 4 node triples of element 2
        ers[15] = 8;
        d = KitTestLibPublish(l, "ERS.VEC.EL", 3, 3, SYS_FLOAT, nullptr);
        vdm_DatasetResize(d, 18, 3, 3);
        l->values.back().assign(reinterpret_cast<const unsigned char*>(ers),
                                reinterpret_cast<const unsigned char*>(ers) + sizeof ers);
    };
    vdm_DataFunOpen(df, 0, "packed.test", 99);
    ASSERT_TRUE(lib->open);
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(c, 1, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, -1);
    vis_ConnectTopology(c, 3, &shape, &maxi, &maxj, &maxk);
    EXPECT_EQ(shape, 1);
    int n = 0, nodes[4];
    vis_ConnectElemNode(c, 3, &n, nodes);
    EXPECT_EQ(std::vector<int>(nodes, nodes + n), (std::vector<int>{1, 3}));
    // The precision is checked at 2 although this test sets no precision parameter.
    EXPECT_EQ(c->ipre, 2);
    auto* ers = lookup<vis_ElemDat>(VIS_OBJ_ELEMDAT, 28);
    ASSERT_NE(ers, nullptr);
    float v[6] = {};
    vis_ElemDatData(ers, 3, 1, v);
    // 7 and 8 arrive as the first entries of element 3's two triples, which shows the offset
    // advanced by element 2's four nodes.
    EXPECT_EQ(v[0], 7.0f);
    EXPECT_EQ(v[3], 8.0f);
}

TEST_F(LManModelTest, InconsistentSizesFailWithTheFormatError)
{
    struct Case
    {
        const char* dataset;
        int less;
        bool connect; // fails while the connectivity is built: nothing attached
    };
    // Vector datasets are shortened by 3, one whole triple; the others lose a single value.
    const Case cases[] = {
        {"ELEM.NODE.EL", 1, true}, {"ELEM.MIJK.E", 3, true}, {"ELEM.SHAP.E", 1, true},
        {"X.N", 1, true},          {"EID.E", 1, true},       {"ELEM.NORM.FACE.EFN", 1, true},
        {"THICKNESS.EL", 1, false}, {"ERS.VEC.E", 3, false}, {"CSYS.ID.T", 1, false},
        {"CSYS.T", 1, false},      {"UNITS.T", 1, false},    {"SET.ELEM.FACE.T:7", 1, false},
        {"SET.NODE.T:3", 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dataset);
        // The library from the previous case is still open and must be closed before the next
        // build; on the first pass it is not open yet.
        if (lib->open)
            vdm_DataFunClose(df);
        const char* name = k.dataset;
        const int less = k.less;
        open([name, less](KitTestLib* l) { Shorten(l, name, less); });
        // The count is taken after each reopen, so the check covers only what the failed load
        // made.
        const std::size_t before = liveBlocks();
        vdm_LManLoadModel(lman, model);
        expectReport("vdm_LManLoadModel", SYS_ERROR_FORMAT, (std::string("Improper dataset= ") + name).c_str());
        EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_FORMAT);
        void* object = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
        // Datasets read while the connectivity is built leave no connectivity in the model; later
        // datasets fail after it has been attached.
        EXPECT_EQ(object == nullptr, k.connect);
        // The model is emptied so that the next case loads into a clean model.
        vis_ModelDelete(model);
        EXPECT_EQ(liveBlocks(), before);
    }
}

TEST_F(LManModelTest, FailureTexts)
{
    // A null model and a manager without a DataFun are both rejected with the null-object code
    // before anything is read.
    vdm_LManLoadModel(lman, nullptr);
    expectReport("vdm_LManLoadModel", SYS_ERROR_NULLOBJECT, "Model object");
    vdm_LMan* bare = vdm_LManBegin();
    vdm_LManLoadModel(bare, model);
    expectReport("vdm_LManLoadModel", SYS_ERROR_NULLOBJECT, "DataFun object");
    EXPECT_EQ(vsy_ObjectError(bare), SYS_ERROR_NULLOBJECT);
    vdm_LManEnd(bare);

    // An empty build gives a library with no datasets, reported as an operation error.
    lib->build = [](KitTestLib*) {};
    vdm_DataFunOpen(df, 0, "empty.test", 99);
    vdm_LManLoadModel(lman, model);
    expectReport("vdm_LManLoadModel", SYS_ERROR_OPERATION, "No datasets");
    vdm_DataFunClose(df);

    struct Case
    {
        int nodes, elems;
        const char* missing;
        const char* detail;
    };
    // Each case keeps the full test model but zeroes a count or hides a required dataset.
    const Case cases[] = {{0, 7, nullptr, "No nodes"},
                          {12, 0, nullptr, "No elements"},
                          {12, 7, "ELEM.NODE.EL", "Dataset not found= ELEM.NODE.EL"},
                          {12, 7, "X.N", "Dataset not found= X.N"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.detail);
        KitTestModel* m = source;
        // k is captured by value, so the build still holds this case's values when the open runs
        // it.
        lib->build = [m, k](KitTestLib* l) {
            KitTestModelPublish(l, m);
            l->numNodes = k.nodes;
            l->numElems = k.elems;
            if (k.missing) {
                int index = -1, count = 0;
                vdm_LibrarySearch(l->library, k.missing, 1, &index, &count);
                vdm_Dataset* d = nullptr;
                vdm_LibraryGetDataset(l->library, index, &d);
                // Renaming keeps the dataset and the counts but makes the required name
                // unfindable.
                vdm_DatasetSetName(d, "RENAMED.T");
            }
        };
        vdm_DataFunOpen(df, 0, "model.test", 99);
        vdm_LManLoadModel(lman, model);
        expectReport("vdm_LManLoadModel", SYS_ERROR_OPERATION, k.detail);
        void* object = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
        // None of these failures attaches a connectivity.
        EXPECT_EQ(object, nullptr);
        vdm_DataFunClose(df);
    }
}

// The library's own connectivity is lent to the model: deleting the model leaves it.
vis_Connect* g_lent = nullptr;
void LendConnect(void*, vis_Connect** connect)
{
    *connect = g_lent;
}

TEST_F(LManModelTest, LibraryConnectivityIsBorrowed)
{
    open();
    g_lent = source->connect;
    // The DataFun hands out the source connectivity, and LIBCONNECT makes the manager take that
    // object instead of building one.
    vdm_DataFunSet(df, VDM_DATAFUN_GETOBJECT, LendConnect);
    vdm_LManSetParami(lman, LMAN_LIBCONNECT, 1);
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    EXPECT_EQ(object, source->connect);
    // The other objects still load from the datasets alongside the borrowed connectivity.
    EXPECT_NE(lookup<vis_CoordSys>(VIS_OBJ_COORDSYS, 9), nullptr);
    vis_ModelDelete(model);
    int nnode = 0, nelem = 0;
    // The model does not own the borrowed object, so it survives the model's delete.
    vis_ConnectInq(source->connect, &nnode, &nelem); // still alive
    EXPECT_EQ(nelem, 7);
    // Reset so that no later test can reach a pointer owned by this fixture.
    g_lent = nullptr;
}

TEST_F(LManModelTest, AllocationFailuresLeaveNothing)
{
    open();
    // The second lambda is the cleanup between attempts: it deletes whatever the failed load
    // attached and drops its reports.
    EXPECT_TRUE(forEachAllocationFailure([&] { vdm_LManLoadModel(lman, model); }, [&] {
        vis_ModelDelete(model);
        clearReports();
    }));
    clearReports();
}

// Quadratic serendipity elements take the kit's node order when parameter 6 is set.
TEST_F(LManModelTest, NodeOrderParameterReordersQuadraticElements)
{
    // The same one-element library is loaded with the parameter off and on, and the library is
    // rebuilt each time.
    for (int reorder : {0, 1}) {
        SCOPED_TRACE(reorder);
        lib->numNodes = 20;
        lib->numElems = 1;
        lib->build = [](KitTestLib* l) {
            // The topology is built by shifts and is then used only through its shape value 7 in
            // the reorder call below.
            const int topo = (7 << 28) | (3 << 16);
            KitTestLibPublish(l, "ELEM.TOPO.E", 1, 1, SYS_INTEGER, &topo);
            // Coordinates are published without values: only the sizes matter here.
            KitTestLibPublish(l, "X.N", 3, 20, SYS_FLOAT, nullptr);
            int conn[20];
            // Nodes are numbered 1 to 20 in order, so any reordering shows in the result.
            for (int i = 0; i < 20; ++i)
                conn[i] = i + 1;
            vdm_Dataset* d = KitTestLibPublish(l, "ELEM.NODE.EL", 1, 1, SYS_INTEGER, nullptr);
            vdm_DatasetResize(d, 20, 1, 1);
            l->values.back().assign(reinterpret_cast<const unsigned char*>(conn),
                                    reinterpret_cast<const unsigned char*>(conn) + sizeof conn);
        };
        vdm_DataFunOpen(df, 0, "quadratic.test", 99);
        vdm_LManSetParami(lman, LMAN_NODEORDER, reorder);
        vdm_LManLoadModel(lman, model);
        expectNoReport();
        void* object = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
        int n = 0, nodes[20] = {}, expected[20], source[20];
        vis_ConnectElemNode(static_cast<vis_Connect*>(object), 1, &n, nodes);
        for (int i = 0; i < 20; ++i)
            source[i] = expected[i] = i + 1;
        // The expected order comes from the kit's own reorder function for shape 7, not from a
        // fixed list.
        if (reorder)
            vdm_ElemNodeReorder(7, source, expected);
        EXPECT_EQ(std::vector<int>(nodes, nodes + n), std::vector<int>(expected, expected + 20));
        // The model is emptied and the library closed so that the next pass starts from a fresh
        // open.
        vis_ModelDelete(model);
        vdm_DataFunClose(df);
    }
}

// A global-property stream shorter than its count: the property keeps the failure, the
// model loads.
TEST_F(LManModelTest, ShortGlobalPropertyStreamFailsInTheProperty)
{
    open([](KitTestLib* l) {
        // The leading integer of GLOB.FLAG.T is raised by one, so the stream claims one more value
        // than it holds.
        std::vector<unsigned char>* flags = KitTestModelValues(l, "GLOB.FLAG.T");
        int count = 0;
        std::memcpy(&count, flags->data(), sizeof count);
        count += 1;
        std::memcpy(flags->data(), &count, sizeof count);
    });
    vdm_LManLoadModel(lman, model);
    // The failure is reported under the global-property loader, but the manager's error stays 0.
    expectReport("vdm_LManLoadGProp", SYS_ERROR_FORMAT, "Improper dataset= GLOB.FLAG.T");
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GPROP, &object);
    ASSERT_NE(object, nullptr);
    // The property object keeps the format error itself, and the rest of the model, such as
    // coordinate system 5, still loads.
    EXPECT_EQ(vsy_ObjectError(object), SYS_ERROR_FORMAT);
    EXPECT_NE(lookup<vis_CoordSys>(VIS_OBJ_COORDSYS, 5), nullptr);
}

} // namespace

} // namespace l_man_model_test
