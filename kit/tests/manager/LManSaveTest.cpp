// The save side of the library manager: the test model loaded from the test library, saved
// into a memory and a native library and loaded back, gives again every dataset the source
// objects published; the layouts of the model savers; saving and loading a state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/libraries/vdm_MemLib.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_System.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/manager/LManModelFixture.h"

namespace {

// A writable library behind an interface object: memory (55) or a native file (1).
struct Target
{
    vdm_MemLib* mem = nullptr;
    vdm_NatLib* nat = nullptr;
    vdm_DataFun* df = nullptr;
    std::string path;

    explicit Target(const std::string& file = {}) : path(file)
    {
        df = vdm_DataFunBegin();
        if (path.empty()) {
            mem = vdm_MemLibBegin();
            vdm_MemLibDataFun(mem, df);
            vdm_DataFunSetStatus(df, 2);
            vdm_DataFunOpen(df, 0, nullptr, VDM_LIBRARY_MEMORY);
        } else {
            nat = vdm_NatLibBegin();
            vdm_NatLibDataFun(nat, df);
            vdm_DataFunSetStatus(df, VDM_NATLIB_CREATE);
            vdm_DataFunOpen(df, 0, path.c_str(), 1);
        }
    }
    // A native file is closed and opened again for reading.
    void reopen()
    {
        if (!nat)
            return;
        vdm_DataFunClose(df);
        vdm_DataFunSetStatus(df, VDM_NATLIB_READ);
        vdm_DataFunOpen(df, 0, path.c_str(), 1);
    }
    ~Target()
    {
        vdm_DataFunClose(df);
        if (mem)
            vdm_MemLibEnd(mem);
        if (nat)
            vdm_NatLibEnd(nat);
        vdm_DataFunEnd(df);
    }
    vdm_Library* library()
    {
        vdm_Library* l = nullptr;
        vdm_DataFunGetLibrary(df, &l);
        return l;
    }
    // The index of a dataset, -1 when absent.
    int find(const char* name)
    {
        int index = -1, count = 0;
        vdm_LibrarySearch(library(), name, 1, &index, &count);
        return count == 1 ? index : -1;
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        int n = 0;
        vdm_LibraryGetNumDataset(library(), &n);
        for (int i = 0; i < n; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(library(), i, &d);
            char name[VDM_DATASET_NAME];
            vdm_DatasetGetName(d, name);
            out.emplace_back(name);
        }
        return out;
    }
    struct Shape
    {
        std::int64_t length = -1;
        int rows = 0, columns = 0, type = 0;
    };
    Shape shape(const char* name)
    {
        Shape s;
        const int i = find(name);
        if (i < 0)
            return s;
        char dsname[VDM_DATASET_NAME];
        vdm_LibraryInqDataset(library(), i, dsname, &s.length, &s.rows, &s.columns, &s.type);
        return s;
    }
    template <typename T>
    std::vector<T> values(const char* name)
    {
        const Shape s = shape(name);
        if (s.length < 0)
            return {};
        const std::size_t per = s.type == SYS_DOUBLECOMPLEX || s.type == SYS_COMPLEX ? 2 : 1;
        std::vector<T> out(static_cast<std::size_t>(s.length) * per);
        vdm_DataFunReadDataset(df, find(name), out.data());
        return out;
    }
    std::string text(const char* name, const char* attribute)
    {
        vdm_Dataset* d = nullptr;
        const int i = find(name);
        if (i < 0)
            return "<no dataset>";
        vdm_LibraryGetDataset(library(), i, &d);
        vdm_Attribute* a = KitTestAttribute(d, attribute);
        if (!a)
            return "<none>";
        char value[VDM_ATTRIBUTE_VALUE] = {};
        vdm_AttributeGetValue(a, value);
        return value;
    }
};

class LManSaveTest : public LManModelFixture
{
protected:
    void load()
    {
        open();
        vdm_LManLoadModel(lman, model);
        expectNoReport();
        ASSERT_EQ(vsy_ObjectError(lman), 0);
    }
    // Saves a model into the target with a manager of these parameters.
    int save(Target& t, vis_Model* m, std::vector<std::pair<int, int>> params = {})
    {
        vdm_LMan* l = vdm_LManBegin();
        for (auto p : params)
            vdm_LManSetParami(l, p.first, p.second);
        vdm_LManSetObject(l, VDM_LMAN_DATAFUN, t.df);
        vdm_LManSaveModel(l, m);
        const int code = vsy_ObjectError(l);
        vdm_LManEnd(l);
        return code;
    }
    // Loads the target's model into a new model.
    vis_Model* reload(Target& t)
    {
        vis_Model* m = vis_ModelBegin();
        vdm_LMan* l = vdm_LManBegin();
        vdm_LManSetObject(l, VDM_LMAN_DATAFUN, t.df);
        vdm_LManLoadModel(l, m);
        EXPECT_EQ(vsy_ObjectError(l), 0);
        vdm_LManEnd(l);
        return m;
    }
    void end(vis_Model* m)
    {
        vis_ModelDelete(m);
        vis_ModelEnd(m);
    }
    // Every dataset of the test library that the kit's server gives from the objects of
    // `m` holds what the source objects published. Families whose order follows the table
    // (properties, curves) are compared by their lengths only.
    void expectSameAsSource(vis_Model* m)
    {
        vis_Connect* connect = nullptr;
        vis_GProp* gprop = nullptr;
        vis_Units* units = nullptr;
        vsy_List* sprop = nullptr;
        vis_ModelGetObject(m, VIS_OBJ_CONNECT, reinterpret_cast<void**>(&connect));
        vis_ModelGetObject(m, 2674, reinterpret_cast<void**>(&gprop));
        vis_ModelGetObject(m, 2640, reinterpret_cast<void**>(&units));
        vis_ModelGetList(m, 2280, &sprop);
        auto t = [&](int type) {
            vsy_HashTable* h = nullptr;
            vis_ModelGetHashTable(m, type, &h);
            return h;
        };
        int total = 0, compared = 0;
        vdm_LibraryGetNumDataset(lib->library, &total);
        for (int i = 0; i < total; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(lib->library, i, &d);
            char name[VDM_DATASET_NAME], base[VDM_DATASET_NAME];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0, id = 0, number = 0, j = 0, k = 0, width = 0;
            vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
            vdm_DatasetGetId(d, &id);
            if (id == 1012 || id == 1013 || id == 1018 || id == 1050)
                continue; // served by the test library itself
            vdm_DatasetDecodeName(d, base, &number, &j, &k);
            vsy_DataTypeSize(type, &width);
            std::vector<unsigned char> again(static_cast<std::size_t>(length) * static_cast<std::size_t>(width));
            int served = 0;
            vdm_DatasetReadModel(connect, t(2100), t(2113), t(2114), t(2116), t(2310), t(2300), t(2560), t(2330),
                                 t(2340), t(2320), t(2550), t(2660), t(2600), sprop, gprop, units, id, number,
                                 type == SYS_DOUBLE, again.data(), length, &served);
            if (!served)
                continue;
            ++compared;
            if ((id >= 1130 && id <= 1165) || (id >= 1180 && id <= 1183))
                continue;
            EXPECT_TRUE(again == lib->values[static_cast<std::size_t>(i)]) << name;
        }
        expectNoReport();
        EXPECT_GT(compared, 100);
    }
    // A model of a connectivity alone: two quadrilaterals on six nodes, single precision.
    vis_Model* plain(int dimension = 3, int ipre = 2)
    {
        vis_Model* m = vis_ModelBegin();
        vis_Connect* c = vis_ConnectBegin();
        vis_ConnectPre(c, ipre);
        vis_ConnectDef(c, 6, 2);
        vis_ConnectSetDimension(c, dimension);
        for (int n = 1; n <= 6; ++n) {
            const double x[3] = {static_cast<double>((n - 1) % 3), static_cast<double>((n - 1) / 3), 0.0};
            vis_ConnectSetCoordsdv(c, n, x);
        }
        const int q1[4] = {1, 2, 5, 4}, q2[4] = {2, 3, 6, 5};
        vis_ConnectSetTopology(c, 1, 3, 0, 0, 0);
        vis_ConnectSetElemNode(c, 1, q1);
        vis_ConnectSetTopology(c, 2, 3, 0, 0, 0);
        vis_ConnectSetElemNode(c, 2, q2);
        vis_ModelSetObject(m, VIS_OBJ_CONNECT, c);
        return m;
    }
    vis_Connect* connectOf(vis_Model* m)
    {
        vis_Connect* c = nullptr;
        vis_ModelGetObject(m, VIS_OBJ_CONNECT, reinterpret_cast<void**>(&c));
        return c;
    }
};

TEST_F(LManSaveTest, TheTestModelComesBackThroughAMemoryLibrary)
{
    load();
    Target target;
    ASSERT_EQ(save(target, model), 0);
    expectNoReport();
    vis_Model* back = reload(target);
    expectNoReport();
    expectSameAsSource(back);
    // Names survive with the materials.
    EXPECT_EQ(target.shape("MATL.NAME.T").length, 40);
    end(back);
}

TEST_F(LManSaveTest, TheTestModelComesBackThroughANativeFile)
{
    load();
    Target target(KitTestDirectory("SaveNative") + "/model.vdm");
    ASSERT_EQ(save(target, model), 0);
    expectNoReport();
    target.reopen();
    ASSERT_EQ(vdm_DataFunError(target.df), 0);
    vis_Model* back = reload(target);
    expectNoReport();
    expectSameAsSource(back);
    end(back);
}

TEST_F(LManSaveTest, AConnectivityAloneWritesParametersAndMesh)
{
    vis_Model* m = plain();
    Target target;
    ASSERT_EQ(save(target, m), 0);
    expectNoReport();
    // The node and element types are the only associations that hold values.
    const std::vector<std::string> expected = {"PARAMETER.INT.T", "PARAMETER.HOL.T", "X.N",
                                               "NODE.TYPE.N",     "ELEM.SIZE.E",     "ELEM.NODE.EL",
                                               "ELEM.SHAP.E",     "ELEM.MIJK.E",     "ELEM.TYPE.HOL.E",
                                               "ELEM.TYPE.E"};
    EXPECT_EQ(target.names(), expected);
    const auto ints = target.values<int>("PARAMETER.INT.T");
    ASSERT_EQ(ints.size(), 200u);
    EXPECT_EQ(ints[0], 6);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[10], 0);
    EXPECT_EQ(target.text("PARAMETER.INT.T", "Description"), "Model Integer Parameters");
    EXPECT_EQ(target.text("X.N", "Model"), "Mesh");
    EXPECT_EQ(target.text("X.N", "Contents"), "Position");
    EXPECT_EQ(target.text("ELEM.NODE.EL", "Structure"), "ElementNode");
    EXPECT_EQ(target.values<int>("ELEM.NODE.EL"), (std::vector<int>{1, 2, 5, 4, 2, 3, 6, 5}));
    const auto hol = target.values<int>("PARAMETER.HOL.T");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hol.data())), "ZPH Model");
    vis_Model* back = reload(target);
    int n = 0;
    vis_ConnectNumber(connectOf(back), 4, &n);
    EXPECT_EQ(n, 2);
    end(back);
    end(m);
}

TEST_F(LManSaveTest, TwoDimensionsAndPrecisionOptions)
{
    struct Row
    {
        int dimension, ipre, option, type;
    } rows[] = {{2, 2, 0, SYS_FLOAT}, {3, 4, 0, SYS_DOUBLE}, {3, 4, 2, SYS_FLOAT}, {3, 2, 4, SYS_DOUBLE},
                {3, 2, 7, SYS_DOUBLE}};
    for (const Row& r : rows) {
        vis_Model* m = plain(r.dimension, r.ipre);
        Target target;
        ASSERT_EQ(save(target, m, {{LMAN_SAVEMODELPRECISION, r.option}}), 0);
        EXPECT_EQ(target.shape("X.N").type, r.type) << r.option;
        EXPECT_EQ(target.values<int>("PARAMETER.INT.T")[10], r.dimension == 2 ? 3 : 0);
        end(m);
    }
    expectNoReport();
}

TEST_F(LManSaveTest, AssociationLevelsAndFaceTriples)
{
    vis_Model* m = plain();
    vis_Connect* c = connectOf(m);
    // Material ids: node 1 three values, node 2 one; node 3 only a later value is not
    // written at all for a type whose first values are all 0.
    vis_ConnectSetNodeAssoc(c, 1, 1, 7);
    vis_ConnectAddNodeAssoc(c, 1, 1, 8);
    vis_ConnectAddNodeAssoc(c, 1, 1, 9);
    vis_ConnectSetNodeAssoc(c, 1, 2, 5);
    // Node type 2 (property ids): node 3 has only a second value.
    vis_ConnectAddNodeAssoc(c, 2, 3, 0);
    vis_ConnectAddNodeAssoc(c, 2, 3, 6);
    // Faces: face 1 of each element carries material 4.
    vis_ConnectSetElemEntAssoc(c, 1, 3, 1, 1, 4);
    vis_ConnectSetElemEntAssoc(c, 1, 3, 2, 1, 4);
    Target target;
    ASSERT_EQ(save(target, m), 0);
    expectNoReport();
    EXPECT_EQ(target.values<int>("MID.N"), (std::vector<int>{7, 5, 0, 0, 0, 0}));
    // The later levels in the connectivity's own order of node 1's values.
    int n = 0, all[3] = {};
    vis_ConnectAllNodeAssoc(c, 1, 1, &n, all);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(target.values<int>("MID.N:1"), (std::vector<int>{all[1], 0, 0, 0, 0, 0}));
    EXPECT_EQ(target.values<int>("MID.N:2"), (std::vector<int>{all[2], 0, 0, 0, 0, 0}));
    EXPECT_EQ(target.find("MID.N:3"), -1);
    EXPECT_EQ(target.find("PID.N"), -1);
    EXPECT_EQ(target.find("PID.N:1"), -1);
    EXPECT_EQ(target.values<int>("MID.ELEM.FACE.T"), (std::vector<int>{1, 1, 4, 2, 1, 4}));
    EXPECT_EQ(target.shape("MID.ELEM.FACE.T").columns, 2);
    EXPECT_EQ(target.text("MID.ELEM.FACE.T", "Model"), "Mesh");
    end(m);
}

TEST_F(LManSaveTest, SolutionClassesInTheParameters)
{
    vis_Model* m = plain();
    vsy_List* list = vsy_ListBegin();
    vis_SProp* first = vis_SPropBegin();
    vis_SPropDef(first, 1);
    vis_SPropSetValuei(first, 0, 12);
    vis_SProp* second = vis_SPropBegin();
    vis_SPropDef(second, 4);
    vsy_ListInsert(list, 1, first);
    vsy_ListInsert(list, 2, second);
    vis_ModelSetList(m, 2280, list);
    Target target;
    ASSERT_EQ(save(target, m), 0);
    expectNoReport();
    const auto ints = target.values<int>("PARAMETER.INT.T");
    EXPECT_EQ(ints[8], 12);
    EXPECT_EQ(ints[9], 4);
    EXPECT_EQ(ints[11], 0);
    EXPECT_EQ(target.shape("SOLN.TYPE.T").length, 2);
    end(m);
}

vsy_HashTable* NewTable()
{
    vsy_HashTable* t = vsy_HashTableBegin();
    vsy_HashTableDef(t, 4);
    return t;
}

TEST_F(LManSaveTest, SetsCurvesSurfacesAndTheGlobalProperty)
{
    vis_Model* m = plain();
    // A global property without text: three datasets.
    vis_GProp* gprop = vis_GPropBegin();
    vis_GPropSetValuei(gprop, 0, 7);
    vis_ModelSetObject(m, 2674, gprop);
    // Node sets: 1 empty, 2 {1, 2} named "Top".
    vsy_HashTable* sets = NewTable();
    vis_IdTran* empty = vis_IdTranBegin();
    vis_IdTranDef(empty, 0);
    vsy_HashTableInsert(sets, 1, empty);
    vis_IdTran* top = vis_IdTranBegin();
    vis_IdTranDef(top, 2);
    vis_IdTranSetId(top, 1, 1);
    vis_IdTranSetId(top, 2, 2);
    vis_IdTranSetName(top, "Top");
    vsy_HashTableInsert(sets, 2, top);
    vis_ModelSetHashTable(m, 2113, sets);
    // Curves: a piecewise-linear one of five points and one of another kind.
    vsy_HashTable* curves = NewTable();
    vis_TCurve* ramp = vis_TCurveBegin();
    vis_TCurveDef(ramp, 0, 1);
    const double x[5] = {0, 1, 2, 3, 4}, y[5] = {0, 1, 4, 9, 16};
    vis_TCurveSetPWLineardv(ramp, 5, x, y);
    vis_TCurveSetFactord(ramp, 1, 2.0);
    vis_TCurveSetId(ramp, 3);
    vsy_HashTableInsert(curves, 3, ramp);
    vis_TCurve* other = vis_TCurveBegin();
    vis_TCurveDef(other, 1, 1);
    vis_TCurveSetFactord(other, 2, 5.0);
    vis_TCurveSetId(other, 6);
    vsy_HashTableInsert(curves, 6, other);
    vis_ModelSetHashTable(m, 2560, curves);
    // A sphere.
    vsy_HashTable* surfaces = NewTable();
    vis_ASurf* sphere = vis_ASurfBegin();
    vis_ASurfDef(sphere, VIS_ASURF_SPHERE);
    const double centre[3] = {1, 2, 3};
    vis_ASurfSetSpheredv(sphere, centre, 0.5);
    vsy_HashTableInsert(surfaces, 4, sphere);
    vis_ModelSetHashTable(m, 2660, surfaces);

    Target target;
    ASSERT_EQ(save(target, m), 0);
    expectNoReport();
    for (const char* name : {"GLOB.T", "GLOB.FLAG.T", "GLOB.INT.T"})
        EXPECT_GE(target.find(name), 0) << name;
    EXPECT_EQ(target.find("GLOB.HOL.T"), -1);
    EXPECT_EQ(target.text("GLOB.T", "Model"), "Global Properties");

    EXPECT_EQ(target.find("SET.NODE.T:1"), -1);
    EXPECT_EQ(target.values<int>("SET.NODE.T:2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(target.text("SET.NODE.T:2", "Name"), "Top");
    EXPECT_EQ(target.text("SET.NODE.T:2", "Description"), "Node Set");

    const auto shape = target.shape("FUNC.T");
    EXPECT_EQ(shape.rows, 14);
    EXPECT_EQ(shape.columns, 2);
    const auto rows = target.values<double>("FUNC.T");
    ASSERT_EQ(rows.size(), 28u);
    // The rows in the table's order: the row of curve 6 holds only its factors.
    const int keys[2] = {static_cast<int>(target.values<int>("FUNC.ID.T")[0]),
                         static_cast<int>(target.values<int>("FUNC.ID.T")[1])};
    const int r6 = keys[0] == 6 ? 0 : 1;
    for (int k = 4; k < 14; ++k)
        EXPECT_EQ(rows[static_cast<std::size_t>(14 * r6 + k)], 0.0) << k;
    EXPECT_EQ(rows[static_cast<std::size_t>(14 * r6 + 1)], 5.0);
    EXPECT_EQ(rows[static_cast<std::size_t>(14 * (1 - r6) + 4 + 5 + 3)], 9.0); // y at x = 3

    EXPECT_EQ(target.values<int>("ASURF.TYPE.T:4"), (std::vector<int>{VIS_ASURF_SPHERE}));
    EXPECT_EQ(target.values<double>("ASURF.DBL.T:4"), (std::vector<double>{1, 2, 3, 0.5}));
    EXPECT_EQ(target.find("ASURF.PNTS.T:4"), -1);

    // And everything comes back.
    vis_Model* back = reload(target);
    expectNoReport();
    vsy_HashTable* t = nullptr;
    vis_ModelGetHashTable(back, 2560, &t);
    int count = 0;
    ASSERT_NE(t, nullptr);
    vsy_HashTableCount(t, &count);
    EXPECT_EQ(count, 2);
    end(back);
    end(m);
}

TEST_F(LManSaveTest, WithoutConnectivityOrWritableLibrary)
{
    vis_Model* m = vis_ModelBegin();
    Target target;
    EXPECT_EQ(save(target, m), SYS_ERROR_NULLOBJECT);
    expectReport("vdm_LManSaveModel", SYS_ERROR_NULLOBJECT, "Connect object");
    end(m);

    // The test library is of a type that cannot be written.
    open();
    vdm_LManSaveModel(lman, model);
    expectReport("vdm_LManSaveModel", SYS_ERROR_OPERATION, "Library type not writeable");
    EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_OPERATION);
}

TEST_F(LManSaveTest, ContentsOfModalResults)
{
    Target target;
    int index = -1;
    vdm_DataFunDefDataset(target.df, "D.N:1", 3, 3, 1, SYS_FLOAT, &index);
    vdm_LManSaveContents(target.df, index, 1, 0, nullptr, "", 1);
    const std::string contents = target.text("D.N:1", "Contents");
    const std::string tail = " - Buckling mode";
    ASSERT_GE(contents.size(), tail.size());
    EXPECT_EQ(contents.substr(contents.size() - tail.size()), tail);
    EXPECT_EQ(target.text("D.N:1", "Category"), "Buckling");
    vdm_DataFunDefDataset(target.df, "D.N:2", 3, 3, 1, SYS_FLOAT, &index);
    vdm_LManSaveContents(target.df, index, 1, 0, nullptr, "", 0);
    EXPECT_EQ(target.text("D.N:2", "Category"), "<none>");
    expectNoReport();
}

TEST_F(LManSaveTest, AStateComesBackAsItWasSaved)
{
    vis_Model* m = plain();
    vis_Connect* c = connectOf(m);
    Target target;
    ASSERT_EQ(save(target, m), 0);
    vis_State* state = vis_StateBegin();
    vis_StateDef(state, 6, 1, 0, 1);
    for (int n = 1; n <= 6; ++n) {
        if (n == 4)
            continue; // no value: written as the undefined marker
        const float v[3] = {static_cast<float>(n), 0.5f * n, -1.0f * n};
        vis_StateSetData(state, n, v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetDatasetName(rprop, "D.N:3");
    const float time = 1.5f;
    vis_RPropSetValuefv(rprop, 3, &time);
    vdm_LMan* l = vdm_LManBegin();
    vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
    vdm_LManSaveState(l, state, rprop);
    EXPECT_EQ(vsy_ObjectError(l), 0);
    expectNoReport();
    EXPECT_EQ(target.shape("D.N:3").length, 18);
    EXPECT_EQ(target.shape("D.N:3").columns, 6);
    EXPECT_EQ(target.text("D.N:3", "DataType"), "Vector");

    // Loaded back into a new state: the same values, node 4 without data.
    vis_State* back = vis_StateBegin();
    vis_RProp* again = vis_RPropBegin();
    vis_RPropDef(again, 1, 0);
    vis_RPropSetDatasetName(again, "D.N:3");
    vdm_LManLoadState(l, back, again);
    ASSERT_EQ(vsy_ObjectError(l), 0);
    for (int n = 1; n <= 6; ++n) {
        int stat = -1;
        vis_StateDataStat(back, 1, &n, &stat);
        EXPECT_EQ(stat, n == 4 ? 0 : 1) << n;
        if (n == 4)
            continue;
        float v[3] = {};
        vis_StateData(back, 1, &n, v);
        EXPECT_EQ(v[0], static_cast<float>(n));
        EXPECT_EQ(v[2], -1.0f * n);
    }
    double t = 0;
    vis_RPropValueDouble(again, 3, &t);
    EXPECT_EQ(t, 1.5);

    // A result type that is not set, and a state on faces.
    vis_RProp* none = vis_RPropBegin();
    vdm_LManSaveState(l, state, none);
    expectReport("vdm_LManSaveState", SYS_ERROR_ENUM, "Result type= -1");
    vis_State* faces = vis_StateBegin();
    vis_StateDef(faces, 2, 3, 0, 0);
    vdm_LManSaveState(l, faces, rprop);
    expectReport("vdm_LManSaveState", SYS_ERROR_OPERATION, "Improper state entity type= 3");
    (void)c;
    vis_StateEnd(faces);
    vis_RPropEnd(none);
    vis_RPropEnd(again);
    vis_StateEnd(back);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    vdm_LManEnd(l);
    end(m);
}

} // namespace
namespace {

// Groups opened and closed through the interface object, recorded in order ("+name", "-").
std::vector<std::string> gGroups;
void RecordOpen(void*, const char* name) { gGroups.push_back(std::string("+") + name); }
void RecordClose(void*) { gGroups.push_back("-"); }

int Count(const std::vector<std::string>& v, const std::string& what)
{
    int n = 0;
    for (const auto& s : v)
        n += s == what;
    return n;
}

// The library's flag as its error slot gives it: one refusal, then none.
int gRefusals = 0;
int RefuseOnce(void*) { return gRefusals-- == 1 ? SYS_ERROR_FILE : 0; }

TEST_F(LManSaveTest, ARefusedDatasetEndsTheSaveWithTheLibrarysError)
{
    load();
    Target full;
    ASSERT_EQ(save(full, model), 0);
    Target target;
    vdm_DataFunSet(target.df, VDM_DATAFUN_ERROR, RefuseOnce);
    gRefusals = 2; // the first read clears what came before the save
    EXPECT_EQ(save(target, model), SYS_ERROR_FILE);
    EXPECT_LT(target.names().size(), full.names().size());
    // The property families lead with their real-valued stream.
    const auto names = full.names();
    for (const char* pair : {"GLOB.T GLOB.FLAG.T", "MATL.T MATL.FLAG.T", "PROP.T PROP.FLAG.T", "SOLN.T SOLN.FLAG.T"}) {
        const std::string text(pair);
        const std::string a = text.substr(0, text.find(' ')), b = text.substr(text.find(' ') + 1);
        const auto ia = std::find(names.begin(), names.end(), a), ib = std::find(names.begin(), names.end(), b);
        ASSERT_NE(ia, names.end()) << a;
        EXPECT_EQ(ib - ia, 1) << a;
    }
}

TEST_F(LManSaveTest, AComplexModalStateWithItsIndex)
{
    vis_Model* m = plain();
    Target target;
    ASSERT_EQ(save(target, m), 0);
    vis_State* state = vis_StateBegin();
    vis_StateDef(state, 6, 1, 0, 0);
    vis_StateSetComplexMode(state, 5);
    for (int n : {2, 5}) {
        const float v[2] = {static_cast<float>(n), -0.5f * n}; // real, imaginary
        vis_StateSetData(state, n, v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetDatasetName(rprop, "TEMP.N:3");
    rprop->ids[1] = 2;
    char name[64];
    int link = -1, category = -1;
    for (int t = 0; t < VIS_RPROP_NVALUE; ++t) {
        vis_RPropValueName(rprop, t, name);
        if (std::string(name) == "Link.Index")
            link = t;
        if (std::string(name) == "Category")
            category = t;
    }
    ASSERT_GE(link, 0);
    ASSERT_GE(category, 0);
    vis_RProp* plainprop = vis_RPropBegin();
    vis_RPropDef(plainprop, 1, 0);
    vis_RPropSetDatasetName(plainprop, "TEMP.N:3");
    plainprop->ids[1] = 2;
    vis_RPropSetValuec(plainprop, link, "INDX.NODE.T:1");
    vis_RPropSetValuec(plainprop, category, "Vibration");
    vdm_DataFunSet(target.df, VDM_DATAFUN_OPENGROUP, RecordOpen);
    vdm_DataFunSet(target.df, VDM_DATAFUN_CLOSEGROUP, RecordClose);
    gGroups.clear();
    vdm_LMan* l = vdm_LManBegin();
    vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
    vdm_LManSetParami(l, LMAN_STATEGROUPS, 2);
    vdm_LManSetParami(l, LMAN_SAVESTATEPRECISION, 4);
    vdm_LManSaveState(l, state, plainprop);
    EXPECT_EQ(vsy_ObjectError(l), 0);
    expectNoReport();
    EXPECT_EQ(gGroups, (std::vector<std::string>{"+Results", "+Case 3", "+Mode 2", "-", "-", "-"}));
    const auto shape = target.shape("TEMP.N:3");
    EXPECT_EQ(shape.type, SYS_DOUBLECOMPLEX);
    EXPECT_EQ(shape.length, 2);
    EXPECT_EQ(shape.columns, 2);
    EXPECT_EQ(target.values<double>("TEMP.N:3"), (std::vector<double>{2, -1, 5, -2.5}));
    EXPECT_EQ(target.values<int>("INDX.NODE.T:1"), (std::vector<int>{2, 5}));
    EXPECT_EQ(target.text("TEMP.N:3", "Complex"), "RealImaginary");
    EXPECT_EQ(target.text("TEMP.N:3", "Category"), "Vibration");
    EXPECT_EQ(target.text("TEMP.N:3", "Link.Index"), "INDX.NODE.T:1");
    EXPECT_EQ(target.text("TEMP.N:3", "DataType"), "Scalar");

    // Back: the two nodes with their pairs.
    vis_State* back = vis_StateBegin();
    vis_RProp* again = vis_RPropBegin();
    vis_RPropDef(again, 1, 0);
    vis_RPropSetDatasetName(again, "TEMP.N:3");
    vdm_LManLoadState(l, back, again);
    expectNoReport();
    EXPECT_EQ(vsy_ObjectError(l), 0);
    vis_StateSetComplexMode(back, 5);
    for (int n = 1; n <= 6; ++n) {
        int stat = -1;
        vis_StateDataStat(back, 1, &n, &stat);
        EXPECT_EQ(stat, n == 2 || n == 5 ? 1 : 0) << n;
    }
    int n = 5;
    double v[2] = {};
    vis_StateDatadv(back, 1, &n, v);
    EXPECT_EQ(v[0], 5.0);
    EXPECT_EQ(v[1], -2.5);
    vis_RPropEnd(again);
    vis_StateEnd(back);
    vis_RPropEnd(plainprop);
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    vdm_LManEnd(l);
    end(m);
}

TEST_F(LManSaveTest, CaseGroupsFollowTheOption)
{
    load();
    for (int option : {0, 1}) {
        Target target;
        vdm_DataFunSet(target.df, VDM_DATAFUN_OPENGROUP, RecordOpen);
        vdm_DataFunSet(target.df, VDM_DATAFUN_CLOSEGROUP, RecordClose);
        gGroups.clear();
        ASSERT_EQ(save(target, model, {{LMAN_CASEGROUPS, option}}), 0);
        expectNoReport();
        // Every group opened is closed again, the model's group last.
        EXPECT_EQ(Count(gGroups, "-"), static_cast<int>(gGroups.size()) - Count(gGroups, "-"));
        ASSERT_FALSE(gGroups.empty());
        EXPECT_EQ(gGroups.front(), "+Model");
        EXPECT_EQ(gGroups.back(), "-");
        for (const char* g : {"+Parameters", "+Units", "+Global Properties", "+Coordinate Systems", "+Mesh",
                              "+Element Data Arrays", "+Node Sets", "+Element Sets", "+Element Entity Sets",
                              "+Material Properties", "+Element Properties", "+Analytical Surfaces",
                              "+Solution Properties", "+Function Properties", "+Restraint Cases",
                              "+Initial Condition Cases", "+Multipoint Constraint Cases", "+Load Cases",
                              "+Contact Pairs"})
            EXPECT_EQ(Count(gGroups, g), 1) << g;
        // Restraint cases 1 and 2, initial conditions 1, constraints 1, loads 1 and 2; never
        // for contact pairs.
        EXPECT_EQ(Count(gGroups, "+Case 1"), option ? 4 : 0);
        EXPECT_EQ(Count(gGroups, "+Case 2"), option ? 2 : 0);

        // The case layouts.
        EXPECT_GE(target.find("REST.INDEX.T:1"), 0);
        EXPECT_EQ(target.text("REST.COMP.N:1", "Link.Index"), "REST.INDEX.T:1");
        EXPECT_EQ(target.shape("REST.COMP.N:1").columns, 12);
        EXPECT_EQ(target.shape("REST.DISP.N:2").type, SYS_DOUBLECOMPLEX);
        EXPECT_EQ(target.shape("REST.TID.N:2").length, 2 * target.shape("REST.COMP.N:2").length);
        // Initial values at every node: no index dataset.
        EXPECT_EQ(target.find("INIT.DOF.INDX.T:1"), -1);
        EXPECT_EQ(target.text("INIT.DOF.N:1", "Link.Index"), "<none>");
        EXPECT_GE(target.find("INIT.DOFDOT.INDX.T:1"), 0);
        // Constraints of unequal sizes.
        EXPECT_EQ(target.text("MPC.NODE.T:1", "Link.Size"), "MPC.SIZE.T:1");
        // Contact pair 1: slave areas with all nodes as entities, one value per slave node.
        EXPECT_EQ(target.shape("CONT.SLAV.AREA.N:1").columns, 12);
        EXPECT_EQ(target.shape("CONT.SLAV.AREA.N:1").length, target.shape("CONT.SLAV.NODE.T:1").length);
        EXPECT_EQ(target.values<int>("CONT.MAST.ASURF.T:2"), (std::vector<int>{1}));
    }
}

} // namespace
