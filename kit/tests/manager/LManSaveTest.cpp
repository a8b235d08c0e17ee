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
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_LCase.h"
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

namespace l_man_save_test {

namespace {

// A writable library behind an interface object: memory (55) or a native file (1).
struct Target
{
    // Exactly one of mem and nat is set, chosen by whether the constructor got a path. df is made
    // in both cases and is the handle every other member and the manager work through. path is
    // kept so reopen can open the same file again.
    vdm_MemLib* mem = nullptr;
    vdm_NatLib* nat = nullptr;
    vdm_DataFun* df = nullptr;
    std::string path;

    // An empty path, the default, gives a memory library, and any other string gives a native file
    // at that path. In both branches the library is tied to df before the status is set and df is
    // opened, so the open reaches the library just made.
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
            // The file is opened with the create status, so a save can write datasets into it.
            // Reading them back afterwards goes through reopen.
            vdm_DataFunOpen(df, 0, path.c_str(), 1);
        }
    }
    // A native file is closed and opened again for reading.
    void reopen()
    {
        // A memory target is left open as it is. Only a native file is closed and opened again
        // with the read status, which the native-file test does between save and reload.
        if (!nat)
            return;
        vdm_DataFunClose(df);
        vdm_DataFunSetStatus(df, VDM_NATLIB_READ);
        vdm_DataFunOpen(df, 0, path.c_str(), 1);
    }
    // df is closed while its library object still exists. Then the library is ended and df last,
    // the reverse of the order in which the constructor built them.
    ~Target()
    {
        vdm_DataFunClose(df);
        if (mem)
            vdm_MemLibEnd(mem);
        if (nat)
            vdm_NatLibEnd(nat);
        vdm_DataFunEnd(df);
    }
    // The library is asked of df on every call and nothing is cached, so each helper sees df's
    // library as it is at that moment, also after reopen.
    vdm_Library* library()
    {
        vdm_Library* l = nullptr;
        vdm_DataFunGetLibrary(df, &l);
        return l;
    }
    // The index of a dataset, -1 when absent.
    int find(const char* name)
    {
        // Only a search that reports exactly one match yields an index. No match, or a name
        // matching several datasets, gives -1, which shape, values and text all treat as absent.
        int index = -1, count = 0;
        vdm_LibrarySearch(library(), name, 1, &index, &count);
        return count == 1 ? index : -1;
    }
    std::vector<std::string> names()
    {
        // Names come in the library's own dataset order, so comparing them with a list checks the
        // order written as well as which names are there.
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
        // A length of -1 is what shape returns for a missing dataset. values relies on it to
        // return an empty vector instead of reading.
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
        // rows and columns come straight from the library. The layout test reads columns as the
        // entity count, e.g. 12 for X.N with its 3 rows.
        vdm_LibraryInqDataset(library(), i, dsname, &s.length, &s.rows, &s.columns, &s.type);
        return s;
    }
    template <typename T>
    std::vector<T> values(const char* name)
    {
        // T must suit the stored word size. Reading a single-precision dataset as int yields its
        // raw bit patterns, which the tests use to see the all-bits-set undefined marker as -1.
        const Shape s = shape(name);
        if (s.length < 0)
            return {};
        // Complex types hold two words per entry. TEMP.N:3, of length 2 in double complex, is read
        // into four doubles: {2, -1, 5, -2.5}.
        const std::size_t per = s.type == SYS_DOUBLECOMPLEX || s.type == SYS_COMPLEX ? 2 : 1;
        std::vector<T> out(static_cast<std::size_t>(s.length) * per);
        // The index is searched again for the read, and the whole dataset is read in one call.
        vdm_DataFunReadDataset(df, find(name), out.data());
        return out;
    }
    // Each dataset as "NAME length rows columns type" followed by its attributes other than
    // "Model" and "Description", text values after '='.
    std::vector<std::string> layout()
    {
        std::vector<std::string> out;
        int n = 0;
        vdm_LibraryGetNumDataset(library(), &n);
        // Entries follow the library's index order, so the expected list in the layout test also
        // fixes the order in which the savers write.
        for (int i = 0; i < n; ++i) {
            char name[VDM_DATASET_NAME];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0, natt = 0;
            vdm_LibraryInqDataset(library(), i, name, &length, &rows, &columns, &type);
            // A line reads e.g. "X.N 36 3 12 4": the name, length 36 = 3 rows times 12 entities,
            // then the type code as the library reports it.
            std::string line = std::string(name) + " " + std::to_string(length) + " " + std::to_string(rows) + " " +
                               std::to_string(columns) + " " + std::to_string(type);
            vdm_LibraryGetNumAttributes(library(), i, &natt);
            for (int a = 0; a < natt; ++a) {
                char attname[VDM_ATTRIBUTE_NAME];
                int attlength = 0, atttype = 0;
                vdm_LibraryInqAttribute(library(), i, a, attname, &attlength, &atttype);
                const std::string att = attname;
                // These two attributes are skipped on every dataset, so a dataset that has only
                // them prints no attribute names at all.
                if (att == "Model" || att == "Description")
                    continue;
                line += " " + att;
                // Only text attributes get a value after '='. Others appear by name alone, which
                // is why CheckSum and Color show bare in the expected layout.
                if (atttype == SYS_HOLLERITH) {
                    char value[VDM_ATTRIBUTE_VALUE] = {};
                    vdm_LibraryGetAttValue(library(), i, a, value);
                    line += std::string("=") + value;
                }
            }
            out.push_back(line);
        }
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
        // The value is read into a text buffer, so this helper suits text attributes. The integer
        // CheckSum is read directly in the layout test instead.
        vdm_AttributeGetValue(a, value);
        return value;
    }
};

// Helpers on top of LManModelFixture, whose lman, model, lib (the source library and the bytes of
// each of its datasets), open and report checks are used throughout.
class LManSaveTest : public LManModelFixture
{
protected:
    void load()
    {
        // open comes first so the fixture's manager has its library before the model is loaded
        // from it. A failing ASSERT_EQ in this void helper only leaves the helper; it does not by
        // itself stop the calling test.
        open();
        vdm_LManLoadModel(lman, model);
        expectNoReport();
        ASSERT_EQ(vsy_ObjectError(lman), 0);
    }
    // Saves a model into the target with a manager of these parameters.
    int save(Target& t, vis_Model* m, std::vector<std::pair<int, int>> params = {})
    {
        // A fresh manager per call keeps parameters from carrying over between saves. They are set
        // before the data function and the save. The error code is read before vdm_LManEnd because
        // it belongs to this manager: 0 on success, e.g. SYS_ERROR_NULLOBJECT for a model without
        // connectivity.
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
        // The new model belongs to the caller, who passes it to end. EXPECT rather than ASSERT
        // lets the model be returned even when loading reports an error.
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
        // The objects and the list are taken from m under fixed type codes. The reader below gets
        // them together with thirteen hash tables looked up the same way.
        vis_Connect* connect = nullptr;
        vis_GProp* gprop = nullptr;
        vis_Units* units = nullptr;
        vsy_List* sprop = nullptr;
        vis_ModelGetObject(m, VIS_OBJ_CONNECT, reinterpret_cast<void**>(&connect));
        vis_ModelGetObject(m, 2674, reinterpret_cast<void**>(&gprop));
        vis_ModelGetObject(m, 2640, reinterpret_cast<void**>(&units));
        vis_ModelGetList(m, 2280, &sprop);
        // Looks up the model's table for a type code anew at each call. It is used only to build
        // the reader's arguments.
        auto t = [&](int type) {
            vsy_HashTable* h = nullptr;
            vis_ModelGetHashTable(m, type, &h);
            return h;
        };
        int total = 0, compared = 0;
        // The loop walks the fixture's source library, not the saved one. Each dataset is rebuilt
        // from m and compared with the bytes the source held at the same index i.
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
            // Of the decoded parts only number goes to the reader; base, j and k are not used.
            vdm_DatasetDecodeName(d, base, &number, &j, &k);
            vsy_DataTypeSize(type, &width);
            // The buffer holds length entries of width bytes each, so the comparison with the
            // source's copy is byte for byte.
            std::vector<unsigned char> again(static_cast<std::size_t>(length) * static_cast<std::size_t>(width));
            int served = 0;
            // The flag tells the reader whether the dataset is double precision. served stays 0
            // when the model does not give this dataset, which is then skipped and not counted.
            vdm_DatasetReadModel(connect, t(2100), t(2113), t(2114), t(2116), t(2310), t(2300), t(2560), t(2330),
                                 t(2340), t(2320), t(2550), t(2660), t(2600), sprop, gprop, units, id, number,
                                 type == SYS_DOUBLE, again.data(), length, &served);
            if (!served)
                continue;
            ++compared;
            // Datasets with ids in these two ranges count as served, but their bytes are not
            // compared.
            if ((id >= 1130 && id <= 1165) || (id >= 1180 && id <= 1183))
                continue;
            // lib->values is indexed by the same i as the source library, one entry per dataset in
            // that order.
            EXPECT_TRUE(again == lib->values[static_cast<std::size_t>(i)]) << name;
        }
        expectNoReport();
        // More than 100 datasets must be rebuilt, so a reader that served nothing cannot pass by
        // skipping everything.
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
        // Node n lies at x = (n - 1) % 3, y = (n - 1) / 3 on a 3 by 2 grid: node 5 is at (1, 1)
        // and node 6 at (2, 1).
        for (int n = 1; n <= 6; ++n) {
            const double x[3] = {static_cast<double>((n - 1) % 3), static_cast<double>((n - 1) / 3), 0.0};
            vis_ConnectSetCoordsdv(c, n, x);
        }
        // Both quadrilaterals list their nodes around the cell and share the edge from node 2 to
        // node 5. ELEM.NODE.EL is later expected to hold q1 then q2.
        const int q1[4] = {1, 2, 5, 4}, q2[4] = {2, 3, 6, 5};
        vis_ConnectSetTopology(c, 1, 3, 0, 0, 0);
        vis_ConnectSetElemNode(c, 1, q1);
        vis_ConnectSetTopology(c, 2, 3, 0, 0, 0);
        vis_ConnectSetElemNode(c, 2, q2);
        // The connectivity is handed to the model and not ended here. Tests release it only
        // through end(m).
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
    // The file is closed and read back with the read status. The data function must report no
    // error before the reload reads what was written to disk.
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
    // The names must come in exactly this order. Association datasets such as MID.N are absent
    // because no node or element was given one.
    EXPECT_EQ(target.names(), expected);
    const auto ints = target.values<int>("PARAMETER.INT.T");
    ASSERT_EQ(ints.size(), 200u);
    // Entries 0 and 1 match the 6 nodes and 2 elements given to vis_ConnectDef in plain. Entry 10
    // is 0 for this three-dimensional model; the next test expects 3 for a two-dimensional one.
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
    // The text words are read as ints and viewed as characters. The std::string ends at the first
    // zero byte after the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hol.data())), "ZPH Model");
    vis_Model* back = reload(target);
    int n = 0;
    // The reloaded connectivity is queried, not the source, so this checks that the saved mesh
    // loads back.
    vis_ConnectNumber(connectOf(back), 4, &n);
    EXPECT_EQ(n, 2);
    end(back);
    end(m);
}

TEST_F(LManSaveTest, TwoDimensionsAndPrecisionOptions)
{
    // Each row gives the connectivity's dimension and precision, the save precision option, and
    // the data type X.N must then have. Option 0 follows the connectivity (2 gives float, 4
    // double), option 2 gives float even from 4, and options 4 and 7 give double from 2.
    struct Row
    {
        int dimension, ipre, option, type;
    } rows[] = {{2, 2, 0, SYS_FLOAT}, {3, 4, 0, SYS_DOUBLE}, {3, 4, 2, SYS_FLOAT}, {3, 2, 4, SYS_DOUBLE},
                {3, 2, 7, SYS_DOUBLE}};
    for (const Row& r : rows) {
        vis_Model* m = plain(r.dimension, r.ipre);
        Target target;
        // The option is the only parameter set, so each row's result comes from it and the
        // connectivity alone. A failing ASSERT here ends the whole test.
        ASSERT_EQ(save(target, m, {{LMAN_SAVEMODELPRECISION, r.option}}), 0);
        EXPECT_EQ(target.shape("X.N").type, r.type) << r.option;
        // Entry 10 of the integer parameters is 3 only for the two-dimensional row.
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
    // Each node's first material value: node 1 has 7 and node 2 has 5, while nodes 3 to 6 have
    // none and get 0.
    EXPECT_EQ(target.values<int>("MID.N"), (std::vector<int>{7, 5, 0, 0, 0, 0}));
    // The later levels in the connectivity's own order of node 1's values.
    int n = 0, all[3] = {};
    vis_ConnectAllNodeAssoc(c, 1, 1, &n, all);
    ASSERT_EQ(n, 3);
    // The expected values come from the connectivity's own listing of node 1, not from 8 and 9
    // taken in the order added. Only node 1 has later levels, so the other five nodes are 0.
    EXPECT_EQ(target.values<int>("MID.N:1"), (std::vector<int>{all[1], 0, 0, 0, 0, 0}));
    EXPECT_EQ(target.values<int>("MID.N:2"), (std::vector<int>{all[2], 0, 0, 0, 0, 0}));
    // Node 1 has three values, so the levels stop at :2.
    EXPECT_EQ(target.find("MID.N:3"), -1);
    // Not even PID.N:1 is written, though node 3 has a nonzero second value. The type is left out
    // as a whole.
    EXPECT_EQ(target.find("PID.N"), -1);
    EXPECT_EQ(target.find("PID.N:1"), -1);
    // Triples of element, face and value, one per element: (1, 1, 4) and (2, 1, 4), giving 6 ints
    // in 2 columns.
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
    // 12 is the value set at slot 0 of the first property, and 4 is the number given to
    // vis_SPropDef for the second. Entry 11 stays 0.
    EXPECT_EQ(ints[8], 12);
    EXPECT_EQ(ints[9], 4);
    EXPECT_EQ(ints[11], 0);
    // One entry per property in the list.
    EXPECT_EQ(target.shape("SOLN.TYPE.T").length, 2);
    end(m);
}

// The three tables of the next test are all made here with the same Def size of 4. The keys
// inserted are the set, curve and surface ids.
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
    // The empty set is stored like any other. The save must skip it, since SET.NODE.T:1 is
    // expected absent.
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
    // y is x squared, so the point at x = 3 holds 9, checked in FUNC.T below.
    const double x[5] = {0, 1, 2, 3, 4}, y[5] = {0, 1, 4, 9, 16};
    vis_TCurveSetPWLineardv(ramp, 5, x, y);
    vis_TCurveSetFactord(ramp, 1, 2.0);
    vis_TCurveSetId(ramp, 3);
    vsy_HashTableInsert(curves, 3, ramp);
    vis_TCurve* other = vis_TCurveBegin();
    vis_TCurveDef(other, 1, 1);
    // This curve gets only a factor, 5.0 at index 2. Its row in FUNC.T is expected to hold 5.0 at
    // position 1 and zeros from position 4 on.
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
    // Without text on the global property, three of its datasets are written. The layout test's
    // model also writes GLOB.HOL.T.
    for (const char* name : {"GLOB.T", "GLOB.FLAG.T", "GLOB.INT.T"})
        EXPECT_GE(target.find(name), 0) << name;
    EXPECT_EQ(target.find("GLOB.HOL.T"), -1);
    EXPECT_EQ(target.text("GLOB.T", "Model"), "Global Properties");

    EXPECT_EQ(target.find("SET.NODE.T:1"), -1);
    EXPECT_EQ(target.values<int>("SET.NODE.T:2"), (std::vector<int>{1, 2}));
    EXPECT_EQ(target.text("SET.NODE.T:2", "Name"), "Top");
    EXPECT_EQ(target.text("SET.NODE.T:2", "Description"), "Node Set");

    // FUNC.T has one row of 14 doubles per curve: here 2 rows, 28 values.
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
    // The test expects x at positions 4 to 8 of the ramp's row and y from position 9, so y at x =
    // 3 sits at 4 + 5 + 3 = 12 and is 9.
    EXPECT_EQ(rows[static_cast<std::size_t>(14 * (1 - r6) + 4 + 5 + 3)], 9.0); // y at x = 3

    EXPECT_EQ(target.values<int>("ASURF.TYPE.T:4"), (std::vector<int>{VIS_ASURF_SPHERE}));
    // Centre then radius: 1, 2, 3 and 0.5. A sphere writes no point dataset.
    EXPECT_EQ(target.values<double>("ASURF.DBL.T:4"), (std::vector<double>{1, 2, 3, 0.5}));
    EXPECT_EQ(target.find("ASURF.PNTS.T:4"), -1);

    // And everything comes back.
    vis_Model* back = reload(target);
    expectNoReport();
    // Both curves must come back into the reloaded model's table, which is checked for null before
    // counting.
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
    // A model with no connectivity is refused, and the report names the missing Connect object.
    EXPECT_EQ(save(target, m), SYS_ERROR_NULLOBJECT);
    expectReport("vdm_LManSaveModel", SYS_ERROR_NULLOBJECT, "Connect object");
    end(m);

    // The test library is of a type that cannot be written.
    open();
    // After open, the fixture's manager has the test library as its data function, so this save
    // targets it and fails with SYS_ERROR_OPERATION.
    vdm_LManSaveModel(lman, model);
    expectReport("vdm_LManSaveModel", SYS_ERROR_OPERATION, "Library type not writeable");
    EXPECT_EQ(vsy_ObjectError(lman), SYS_ERROR_OPERATION);
}

TEST_F(LManSaveTest, ContentsOfModalResults)
{
    Target target;
    int index = -1;
    vdm_DataFunDefDataset(target.df, "D.N:1", 3, 3, 1, SYS_FLOAT, &index);
    // Contents are written onto the dataset at index. With a last argument of 1 they end in " -
    // Buckling mode" and Category is "Buckling"; with 0, below, no Category is written at all.
    vdm_LManSaveContents(target.df, index, 1, 0, nullptr, "", 1);
    const std::string contents = target.text("D.N:1", "Contents");
    const std::string tail = " - Buckling mode";
    // Only the tail is checked. The size guard keeps substr in range.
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
    // Nodes 1 to 6 get (n, 0.5 n, -n), except node 4, which is left without data.
    for (int n = 1; n <= 6; ++n) {
        if (n == 4)
            continue; // no value: written as the undefined marker
        const float v[3] = {static_cast<float>(n), 0.5f * n, -1.0f * n};
        vis_StateSetData(state, n, v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    // The result property's dataset name decides the dataset the state is checked under, here
    // D.N:3.
    vis_RPropSetDatasetName(rprop, "D.N:3");
    const float time = 1.5f;
    // Slot 3 holds the time 1.5 as a float. Read back as a double it is exactly 1.5, since 1.5 is
    // exact in both types.
    vis_RPropSetValuefv(rprop, 3, &time);
    vdm_LMan* l = vdm_LManBegin();
    vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
    vdm_LManSaveState(l, state, rprop);
    EXPECT_EQ(vsy_ObjectError(l), 0);
    expectNoReport();
    // 18 words are 6 nodes times 3 components, in 6 columns.
    EXPECT_EQ(target.shape("D.N:3").length, 18);
    EXPECT_EQ(target.shape("D.N:3").columns, 6);
    EXPECT_EQ(target.text("D.N:3", "DataType"), "Vector");

    // Loaded back into a new state: the same values, node 4 without data.
    vis_State* back = vis_StateBegin();
    vis_RProp* again = vis_RPropBegin();
    vis_RPropDef(again, 1, 0);
    vis_RPropSetDatasetName(again, "D.N:3");
    // The same manager loads, still bound to target.df.
    vdm_LManLoadState(l, back, again);
    ASSERT_EQ(vsy_ObjectError(l), 0);
    for (int n = 1; n <= 6; ++n) {
        int stat = -1;
        // The status, not the value, marks the undefined node: 0 for node 4, 1 for the others.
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
    // none was never defined, so its result type is reported as -1.
    vdm_LManSaveState(l, state, none);
    expectReport("vdm_LManSaveState", SYS_ERROR_ENUM, "Result type= -1");
    vis_State* faces = vis_StateBegin();
    vis_StateDef(faces, 2, 3, 0, 0);
    // The face state is rejected for its entity type 3 even though rprop itself is valid.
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
// The recording callbacks ignore their first argument. gGroups is shared by every test in this
// file, so each test clears it before a save.
void RecordOpen(void*, const char* name) { gGroups.push_back(std::string("+") + name); }
void RecordClose(void*) { gGroups.push_back("-"); }

// Counts the exact matches of what in v.
int Count(const std::vector<std::string>& v, const std::string& what)
{
    int n = 0;
    for (const auto& s : v)
        n += s == what;
    return n;
}

// The library's flag as its error slot gives it: one refusal, then none.
int gRefusals = 0;
// The post-decrement tests the old value. Starting from 2, the first call returns 0 and leaves 1,
// the second returns SYS_ERROR_FILE and leaves 0, and every later call sees 0 or less and returns
// 0.
int RefuseOnce(void*) { return gRefusals-- == 1 ? SYS_ERROR_FILE : 0; }

TEST_F(LManSaveTest, ARefusedDatasetEndsTheSaveWithTheLibrarysError)
{
    load();
    // A full save of the same model gives the dataset count to compare with and the order checked
    // below.
    Target full;
    ASSERT_EQ(save(full, model), 0);
    Target target;
    vdm_DataFunSet(target.df, VDM_DATAFUN_ERROR, RefuseOnce);
    gRefusals = 2; // the first read clears what came before the save
    // The save ends with the library's error code and writes only part of the model.
    EXPECT_EQ(save(target, model), SYS_ERROR_FILE);
    EXPECT_LT(target.names().size(), full.names().size());
    // The property families lead with their real-valued stream.
    const auto names = full.names();
    // Each pair is split at its space into the real-valued name and the flag name. The flag
    // dataset must come directly after the real one in the full save.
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
    // Only nodes 2 and 5 get data, as real and imaginary parts; the other four nodes have none.
    for (int n : {2, 5}) {
        const float v[2] = {static_cast<float>(n), -0.5f * n}; // real, imaginary
        vis_StateSetData(state, n, v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetDatasetName(rprop, "TEMP.N:3");
    // ids[1] is written directly, and the test expects a "+Mode 2" group carrying this 2.
    rprop->ids[1] = 2;
    char name[64];
    int link = -1, category = -1;
    // rprop serves only to look up, by name, the value numbers of Link.Index and Category, the
    // same search ValueType does. plainprop is the property actually saved.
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
    // Link.Index names the index dataset written with the result, here INDX.NODE.T:1, which lists
    // nodes 2 and 5.
    vis_RPropSetValuec(plainprop, link, "INDX.NODE.T:1");
    vis_RPropSetValuec(plainprop, category, "Vibration");
    // The callbacks are installed on target.df before the manager is made, so every group the save
    // opens or closes lands in gGroups in order.
    vdm_DataFunSet(target.df, VDM_DATAFUN_OPENGROUP, RecordOpen);
    vdm_DataFunSet(target.df, VDM_DATAFUN_CLOSEGROUP, RecordClose);
    gGroups.clear();
    vdm_LMan* l = vdm_LManBegin();
    vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
    // With LMAN_STATEGROUPS 2 the save nests Results, Case and Mode groups and closes all three.
    // Precision 4 makes the dataset double complex.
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
    // Node 2 gives (2, -1) and node 5 gives (5, -2.5). Only the two nodes with data are written,
    // so the length is 2.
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
    // The complex mode is set on the loaded state before reading, matching the mode 5 used for
    // saving, so the pair at node 5 comes back as doubles.
    vis_StateSetComplexMode(back, 5);
    for (int n = 1; n <= 6; ++n) {
        int stat = -1;
        vis_StateDataStat(back, 1, &n, &stat);
        // Only nodes 2 and 5, those listed in the index dataset, have data after the load.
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
    // Both options run against the same loaded model, each into its own memory target.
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
        // A group per block of a case: restraint case 1 its name, nodes and elements, case 2
        // its nodes; initial conditions 1 its values and rates; constraints 1; load case 1
        // its name with node loads, accelerations, distributed and element loads, case 2
        // its node and distributed loads; never for contact pairs.
        EXPECT_EQ(Count(gGroups, "+Case 1"), option ? 10 : 0);
        EXPECT_EQ(Count(gGroups, "+Case 2"), option ? 3 : 0);
        if (option) {
            // Loads block by block over the cases (case 2 comes first in the table).
            const auto loads = std::find(gGroups.begin(), gGroups.end(), "+Load Cases");
            ASSERT_NE(loads, gGroups.end());
            // The twelve entries after "+Load Cases" are six case groups, each closed before the
            // next opens: node loads case 2 then 1, accelerations case 1, distributed loads case 2
            // then 1, element loads case 1.
            const std::vector<std::string> passes(loads + 1, loads + 13);
            EXPECT_EQ(passes, (std::vector<std::string>{"+Case 2", "-", "+Case 1", "-", "+Case 1", "-", "+Case 2", "-",
                                                        "+Case 1", "-", "+Case 1", "-"}));
        }

        // The case layouts.
        EXPECT_GE(target.find("REST.INDEX.T:1"), 0);
        EXPECT_EQ(target.text("REST.COMP.N:1", "Link.Index"), "REST.INDEX.T:1");
        // The 12 columns are the 12 nodes of the test model, as in X.N.
        EXPECT_EQ(target.shape("REST.COMP.N:1").columns, 12);
        EXPECT_EQ(target.shape("REST.DISP.N:2").type, SYS_DOUBLECOMPLEX);
        // In the layout test REST.TID.N:2 has length 8, twice the 4 of REST.COMP.N:2.
        EXPECT_EQ(target.shape("REST.TID.N:2").length, 2 * target.shape("REST.COMP.N:2").length);
        // Initial values at every node: no index dataset.
        EXPECT_EQ(target.find("INIT.DOF.INDX.T:1"), -1);
        EXPECT_EQ(target.text("INIT.DOF.N:1", "Link.Index"), "<none>");
        EXPECT_GE(target.find("INIT.DOFDOT.INDX.T:1"), 0);
        // Constraints of unequal sizes.
        EXPECT_EQ(target.text("MPC.NODE.T:1", "Link.Size"), "MPC.SIZE.T:1");
        // Contact pair 1: slave areas with all nodes as entities, one value per slave node.
        EXPECT_EQ(target.shape("CONT.SLAV.AREA.N:1").columns, 12);
        // Slave areas hold one value per slave node, so their length equals the slave node list's,
        // 3 in the layout test.
        EXPECT_EQ(target.shape("CONT.SLAV.AREA.N:1").length, target.shape("CONT.SLAV.NODE.T:1").length);
        EXPECT_EQ(target.values<int>("CONT.MAST.ASURF.T:2"), (std::vector<int>{1}));
    }
}

} // namespace

namespace {

// The test model saved into a memory library: every dataset as the model savers lay it out,
// name, length, rows, entities, data type and the attributes beside "Model" and
// "Description", in the order written.
TEST_F(LManSaveTest, TheSavedLayoutIsTheSaversOne)
{
    load();
    Target target;
    ASSERT_EQ(save(target, model), 0);
    expectNoReport();
    // Each entry is one dataset as layout prints it. "X.N 36 3 12 4" has length 36 = 3 rows times
    // 12 nodes, and "ELEM.TYPE.HOL.E 14 2 7 3" has 2 rows for each of 7 elements.
    const std::vector<std::string> expected = {
        // Parameters, units, global property, coordinate systems.
        "PARAMETER.INT.T 200 1 200 1",
        "PARAMETER.HOL.T 200 1 200 3",
        "UNITS.TYPE.T 12 12 1 1",
        "UNITS.T 7 7 1 4",
        "GLOB.T 1 1 1 4",
        "GLOB.FLAG.T 26 1 26 1",
        "GLOB.INT.T 10 1 10 1",
        "GLOB.HOL.T 24 1 24 3",
        "CSYS.T 24 12 2 4",
        "CSYS.TYPE.T 2 1 2 1",
        "CSYS.ID.T 2 1 2 1",
        // The mesh: coordinates, node associations, connectivity, face normals, type names,
        // element associations, parts; the element data arrays.
        "X.N 36 3 12 4 Contents=Position DataType=Vector",
        "NODE.TYPE.N 12 1 12 1",
        "DOF.CID.N 12 1 12 1",
        "NID.N 12 1 12 1",
        "ELEM.SIZE.E 7 1 7 1",
        "ELEM.NODE.EL 40 1 7 1 Structure=ElementNode",
        "ELEM.SHAP.E 7 1 7 1",
        "ELEM.MIJK.E 21 3 7 1",
        "INDX.ELEM.NORM.FACE.T 2 2 1 1",
        "ELEM.NORM.FACE.EFN 12 3 1 4 Link.Index=INDX.ELEM.NORM.FACE.T",
        "ELEM.TYPE.HOL.E 14 2 7 3",
        "ELEM.TYPE.E 7 1 7 1",
        "MID.E 7 1 7 1",
        "ERS.CID.E 7 1 7 1",
        "EID.E 7 1 7 1",
        "PARTNAME.ID.T 2 1 2 1",
        "PARTNAME.T 40 20 2 3",
        "ERS.VEC.E 21 3 7 2",
        "THICKNESS.EL 40 1 7 4",
        // Sets: the name, then the set's own values (the "CheckSum" the loaded sets hold as
        // a value of their own; the definers' second one is not written); an entity set
        // with "Type" and "Spec".
        "SET.NODE.T:3 3 1 3 1 Name=Base Color CheckSum",
        "SET.ELEM.T:5 2 1 2 1 CheckSum",
        "SET.ELEM.FACE.T:7 4 2 2 1 Name=Skin Type Spec CheckSum",
        // Materials (with their names), element properties, analytic surfaces in ascending
        // order, solution properties, curves.
        "MATL.T 18 1 18 4",
        "MATL.FLAG.T 80 1 80 1",
        "MATL.INT.T 2 1 2 1",
        "MATL.TYPE.T 2 1 2 1",
        "MATL.ID.T 2 1 2 1",
        "MATL.NAME.T 40 20 2 3",
        "PROP.T 8 1 8 4",
        "PROP.FLAG.T 286 1 286 1",
        "PROP.INT.T 16 1 16 1",
        "PROP.HOL.T 6 1 6 3",
        "PROP.TYPE.T 2 1 2 1",
        "PROP.ID.T 2 1 2 1",
        "PROP.NAME.T 40 20 2 3",
        "ASURF.TYPE.T:1 1 1 1 1",
        "ASURF.DBL.T:1 11 1 11 4",
        "ASURF.TYPE.T:2 1 1 1 1",
        "ASURF.NAME.T:2 20 1 20 3",
        "ASURF.PNTS.T:2 9 3 3 4",
        "ASURF.SEGS.T:2 5 1 5 1",
        "ASURF.SEGTYPE.T:2 2 1 2 1",
        "ASURF.DBL.T:2 10 1 10 4",
        "ASURF.TYPE.T:5 1 1 1 1",
        "ASURF.PNTS.T:5 9 3 3 4",
        "ASURF.TRIM.T:5 3 1 3 1",
        "ASURF.TRIMNUM.T:5 1 1 1 1",
        "ASURF.NURBS.T:5 7 1 7 1",
        "ASURF.NURBSNUM.T:5 12 6 2 1",
        "ASURF.NURBSTRIM.T:5 2 1 2 1",
        "ASURF.DBL.T:5 20 1 20 4",
        "SOLN.T 5 1 5 4",
        "SOLN.FLAG.T 164 1 164 1",
        "SOLN.INT.T 8 1 8 1",
        "SOLN.HOL.T 23 1 23 3",
        "SOLN.TYPE.T 2 1 2 1",
        "SOLN.ID.T 2 1 2 1",
        "FUNC.T 42 14 3 4",
        "FUNC.INT.T 6 2 3 1",
        "FUNC.TYPE.T 3 1 3 1",
        "FUNC.ID.T 3 1 3 1",
        // Restraint cases in the table's order: no index link but on the type flags; the
        // complex case's values as complex pairs, its table ids two per tag.
        "REST.INDEX.T:2 2 1 2 1",
        "REST.COMP.N:2 4 2 12 1 Link.Index=REST.INDEX.T:2",
        "REST.TAG.T:2 2 2 1 1",
        "REST.DISP.N:2 4 2 12 7",
        "REST.TID.N:2 8 2 12 1",
        "REST.NAME.T:1 20 20 1 3",
        "REST.INDEX.T:1 3 1 3 1",
        "REST.COMP.N:1 12 4 12 1 Link.Index=REST.INDEX.T:1",
        "REST.TAG.T:1 4 4 1 1",
        "REST.DISP.N:1 12 4 12 4",
        "REST.MAST.N:1 12 4 12 1",
        "REST.TID.N:1 12 4 12 1",
        "REST.DOT.N:1 12 4 12 1",
        "REST.ELEM.INDEX.T:1 2 1 2 1",
        "REST.ELEM.COMP.E:1 4 2 12 1 Link.Index=REST.ELEM.INDEX.T:1",
        "REST.ELEM.TAG.T:1 2 2 1 1",
        "REST.ELEM.DISP.N:1 4 2 12 4",
        // Initial conditions: no index where every node has values.
        "INIT.DOF.N:1 24 2 12 4",
        "INIT.DOF.TAG.T:1 2 2 1 1",
        "INIT.DOFDOT.INDX.T:1 2 1 2 1",
        "INIT.DOFDOT.N:1 2 1 2 4 Link.Index=INIT.DOFDOT.INDX.T:1",
        "INIT.DOFDOT.TAG.T:1 1 1 1 1",
        // Constraints of unequal sizes.
        "MPC.NODE.T:1 7 3 3 1 Link.Size=MPC.SIZE.T:1",
        "MPC.SIZE.T:1 3 1 3 1",
        "MPC.COMP.T:1 7 3 3 1 Link.Size=MPC.SIZE.T:1",
        "MPC.COEF.T:1 7 3 3 4 Link.Size=MPC.SIZE.T:1",
        "MPC.RHS.T:1 3 1 3 4",
        "MPC.ELEM.T:1 3 1 3 1",
        "MPC.TYPE.T:1 3 1 3 1",
        // Loads in four passes over the cases: node loads (the complex case's as doubles,
        // twice the rows), accelerations, distributed loads by kind with edges before
        // faces and without "Structure" (the complex case's as complex pairs), element
        // loads; no index link on table ids.
        "LOAD.CONC.INDX.T:2 1 1 1 1",
        "LOAD.CONC.N:2 12 12 1 4 DataType=SixDof Link.Index=LOAD.CONC.INDX.T:2",
        "LOAD.NAME.T:1 20 20 1 3",
        "LOAD.HEAT.INDX.T:1 1 1 1 1",
        "LOAD.HEAT.N:1 1 1 1 4 DataType=Scalar Link.Index=LOAD.HEAT.INDX.T:1",
        "LOAD.TEMP.N:1 12 1 12 4 DataType=Scalar",
        "LOAD.CSCA.INDX.T:1 1 1 1 1",
        "LOAD.CSCA.N:1 1 1 1 4 DataType=Scalar Link.Index=LOAD.CSCA.INDX.T:1",
        "LOAD.CVEC.INDX.T:1 1 1 1 1",
        "LOAD.CVEC.N:1 3 3 1 4 DataType=Vector Link.Index=LOAD.CVEC.INDX.T:1",
        "LOAD.CONC.INDX.T:1 2 1 2 1",
        "LOAD.CONC.N:1 12 6 2 4 DataType=SixDof Link.Index=LOAD.CONC.INDX.T:1",
        "LOAD.CONC.TID.T:1 12 6 2 1",
        "LOAD.ACCL.T:1 12 1 12 4",
        "LOAD.PRES.FACE.INDX.T:2 4 2 2 1",
        "LOAD.PRES.FACE.EFN:2 8 1 2 7 DataType=Scalar Link.Index=LOAD.PRES.FACE.INDX.T:2",
        "LOAD.PRES.FACE.TID.T:2 4 2 2 1",
        "LOAD.TRAC.FACE.INDX.T:1 2 2 1 1",
        "LOAD.TRAC.FACE.EFN:1 12 3 1 4 DataType=Vector Link.Index=LOAD.TRAC.FACE.INDX.T:1",
        "LOAD.PRES.EDGE.INDX.T:1 2 2 1 1",
        "LOAD.PRES.EDGE.EEN:1 2 1 1 4 DataType=Scalar Link.Index=LOAD.PRES.EDGE.INDX.T:1",
        "LOAD.PRES.EDGE.TID.T:1 1 1 1 1",
        "LOAD.PRES.FACE.INDX.T:1 4 2 2 1",
        "LOAD.PRES.FACE.EFN:1 8 1 2 4 DataType=Scalar Link.Index=LOAD.PRES.FACE.INDX.T:1",
        "LOAD.PRES.FACE.TID.T:1 2 1 2 1",
        "LOAD.HCNV.FACE.INDX.T:1 2 2 1 1",
        "LOAD.HCNV.FACE.EFN:1 8 2 1 4 DataType=Scalars2 Link.Index=LOAD.HCNV.FACE.INDX.T:1",
        "LOAD.ACCL.ELEM.INDX.T:1 1 1 1 1",
        "LOAD.ACCL.ELEM.EL:1 24 3 1 4 Structure=ElementNode DataType=Vector Link.Index=LOAD.ACCL.ELEM.INDX.T:1",
        "LOAD.HEAT.ELEM.INDX.T:1 1 1 1 1",
        "LOAD.HEAT.ELEM.EL:1 4 1 1 4 Structure=ElementNode DataType=Scalar Link.Index=LOAD.HEAT.ELEM.INDX.T:1",
        // Contact pairs in ascending order.
        "CONT.T:1 128 128 1 4 Name=Tied",
        "CONT.FLAG.T:1 128 128 1 1",
        "CONT.INT.T:1 128 128 1 1",
        "CONT.TYPE.T:1 3 3 1 1",
        "CONT.MAST.ELEM.FACE.T:1 6 2 3 1",
        "CONT.SLAV.NODE.T:1 3 1 3 1",
        "CONT.SLAV.AREA.N:1 3 1 12 4 Link.Index=CONT.SLAV.NODE.T:1",
        "CONT.T:2 128 128 1 4",
        "CONT.FLAG.T:2 128 128 1 1",
        "CONT.INT.T:2 128 128 1 1",
        "CONT.TYPE.T:2 3 3 1 1",
        "CONT.MAST.ASURF.T:2 1 1 1 1",
        "CONT.SLAV.ELEM.EDGE.T:2 4 2 2 1",
    };
    // The whole vector is compared, so a dataset added, removed or moved fails the test.
    EXPECT_EQ(target.layout(), expected);
    // Descriptions of the case datasets.
    EXPECT_EQ(target.text("REST.DISP.N:2", "Description"), "Restraint Case Real Data");
    EXPECT_EQ(target.text("REST.ELEM.COMP.E:1", "Description"), "Restraint Case Element Type");
    EXPECT_EQ(target.text("LOAD.CONC.TID.T:1", "Description"), "Load Case Node Force and Moment Table Id");
    EXPECT_EQ(target.text("LOAD.PRES.FACE.INDX.T:1", "Description"), "Load Case Element Distributed Pressure Indices");
    EXPECT_EQ(target.text("SET.ELEM.FACE.T:7", "Description"), "Element Face Set");
    EXPECT_EQ(target.text("LOAD.ACCL.T:1", "Model"), "Load Cases");
    // Values: the set's own check sum (1 + 2 + 3), the complex restraint at node 5 and the
    // complex force at node 12 (real and imaginary parts side by side, force then moment).
    EXPECT_EQ(target.values<int>("SET.NODE.T:3"), (std::vector<int>{1, 2, 3}));
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(target.library(), target.find("SET.NODE.T:3"), &d);
    vdm_Attribute* sum = KitTestAttribute(d, "CheckSum");
    ASSERT_NE(sum, nullptr);
    int value = 0;
    vdm_AttributeGetValue(sum, &value);
    EXPECT_EQ(value, 6);
    // Four complex entries give eight doubles, real then imaginary: the first entry is 1 and -2,
    // and the rest are 0.
    EXPECT_EQ(target.values<double>("REST.DISP.N:2"), (std::vector<double>{1, -2, 0, 0, 0, 0, 0, 0}));
    // Twelve doubles form six real and imaginary pairs; the second pair holds 1 and 0.5.
    EXPECT_EQ(target.values<double>("LOAD.CONC.N:2"), (std::vector<double>{0, 0, 1, 0.5, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Loaded back: the complex force at node 12, the restraint's table ids.
    vis_Model* back = reload(target);
    expectNoReport();
    vsy_HashTable* lcases = nullptr;
    // The reloaded model's load cases are looked up under 2320, and case 2 is taken from that
    // table as a vis_LCase.
    vis_ModelGetHashTable(back, 2320, &lcases);
    void* found = nullptr;
    vsy_HashTableLookup(lcases, 2, &found);
    ASSERT_NE(found, nullptr);
    auto* wave = static_cast<vis_LCase*>(found);
    int complex = 0;
    vis_LCaseGetComplex(wave, &complex);
    EXPECT_EQ(complex, 1);
    // In complex mode 5 the six values read for node 12 equal the first six words of
    // LOAD.CONC.N:2. Mode 1 is set again afterwards.
    vis_LCaseSetComplexMode(wave, 5);
    double force[6] = {};
    vis_LCaseConcdv(wave, 12, 1, force);
    EXPECT_EQ(std::vector<double>(force, force + 6), (std::vector<double>{0, 0, 1, 0.5, 0, 0}));
    vis_LCaseSetComplexMode(wave, 1);
    end(back);
}

} // namespace

namespace {

// The value number of a result property by its name.
int ValueType(vis_RProp* rprop, const char* name)
{
    char text[64];
    // Scans the value numbers in order and returns the first whose name matches exactly, or -1
    // when none does.
    for (int t = 0; t < VIS_RPROP_NVALUE; ++t) {
        vis_RPropValueName(rprop, t, text);
        if (std::string(text) == name)
            return t;
    }
    return -1;
}

int Packed(int code, int number)
{
    // The code and number are packed into one int. The element-node test compares saved words with
    // these packed values and reads the codes 7, 8 and numbers 1, 2 back unpacked.
    int p = 0;
    vis_LayPosPack(code, number, &p);
    return p;
}

// Element 2 of an element state has no values; saved with the manager's undefined-value
// setting on (the default) and off, it is written as the undefined marker (every bit of its
// one single-precision word set) and comes back without data, not as 0; element 1 keeps 2.5.
TEST_F(LManSaveTest, AnElementWithoutValuesIsSavedUndefined)
{
    // Both settings must write the same marker. SCOPED_TRACE tags any failure with the setting.
    for (int setting : {1, 0}) {
        SCOPED_TRACE(setting);
        vis_Model* m = plain();
        Target target;
        ASSERT_EQ(save(target, m), 0);
        vis_State* state = vis_StateBegin();
        // Only element 1 gets a value, 2.5; element 2 is left without data.
        vis_StateDef(state, 2, 4, 0, 0);
        const float value = 2.5f;
        vis_StateSetData(state, 1, &value);
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, 4, 0);
        vis_RPropSetDatasetName(rprop, "TEMP.E:1");
        vdm_LMan* l = vdm_LManBegin();
        vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
        vdm_LManSetParami(l, LMAN_NODATA, setting);
        vdm_LManSaveState(l, state, rprop);
        EXPECT_EQ(vsy_ObjectError(l), 0);
        expectNoReport();
        // Read as ints, the float words show the marker as -1, the int with all bits set.
        const std::vector<int> words = target.values<int>("TEMP.E:1");
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(words[1], -1) << "all bits set";
        // Loaded back as the loading side defines undefined values (its setting on).
        vdm_LManSetParami(l, LMAN_NODATA, 1);
        vis_State* back = vis_StateBegin();
        vis_RProp* again = vis_RPropBegin();
        vis_RPropDef(again, 4, 0);
        vis_RPropSetDatasetName(again, "TEMP.E:1");
        vdm_LManLoadState(l, back, again);
        EXPECT_EQ(vsy_ObjectError(l), 0);
        const int ids[2] = {1, 2};
        int stat[2] = {-1, -1};
        // Element 2 reports status 0, no data, rather than a value of 0.
        vis_StateDataStat(back, 2, ids, stat);
        EXPECT_EQ(stat[0], 1);
        EXPECT_EQ(stat[1], 0);
        float got = 0;
        vis_StateData(back, 1, ids, &got);
        EXPECT_EQ(got, 2.5f);
        vis_RPropEnd(again);
        vis_StateEnd(back);
        vdm_LManEnd(l);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
        end(m);
    }
}

// An element-node state of two sections per element on the two quadrilaterals, element 2
// without values, with its section words, its layers and its elements' systems linked from
// the result: the values at the element nodes, section after section, the markers of
// element 2, and the three link datasets; loaded back, the same sections and values.
TEST_F(LManSaveTest, ElementNodeStatesWithSectionsLayersAndSystems)
{
    vis_Model* m = plain();
    vis_GridFun* gridfun = vis_GridFunBegin();
    vis_ConnectGridFun(connectOf(m), gridfun);
    Target target;
    ASSERT_EQ(save(target, m), 0);
    vis_State* state = vis_StateBegin();
    // The grid function from the model's connectivity is set on the saved state here and on the
    // loaded state below.
    vis_StateSetObject(state, 2070, gridfun);
    vis_StateDef(state, 2, 4, 1, 0);
    // There is one packed section word per element and two packed layers per element, four in all,
    // matching the two sections.
    const int packed[2] = {Packed(3, 2), Packed(3, 2)};
    const int layers[4] = {Packed(7, 1), Packed(8, 2), Packed(7, 1), Packed(8, 2)};
    vis_StateSetDataSectLayPos(state, packed, layers);
    // Element 1 gets 8 values, 4 nodes times 2 sections, numbered 1 to 8.
    float values[8];
    for (int i = 0; i < 8; ++i)
        values[i] = 1.0f + i;
    vis_StateSetData(state, 1, values);
    vis_IdTran* systems = vis_IdTranBegin();
    vis_IdTranDef(systems, 2);
    vis_IdTranSetId(systems, 1, 101);
    vis_IdTranSetId(systems, 2, 102);
    // Element 1 is linked to system 101 and element 2 to 102, written out as CID.E:1.
    vis_StateSetObject(state, 2110, systems);
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 4, 1);
    vis_RPropSetDatasetName(rprop, "TEMP.EL:1");
    vis_RPropSetValuec(rprop, ValueType(rprop, "Link.Section"), "LAYPOS.E:1");
    vis_RPropSetValuec(rprop, ValueType(rprop, "Link.Layers"), "LAYERS.E:1");
    vis_RPropSetValuec(rprop, ValueType(rprop, "Link.Cid"), "CID.E:1");
    vdm_LMan* l = vdm_LManBegin();
    vdm_LManSetObject(l, VDM_LMAN_DATAFUN, target.df);
    vdm_LManSaveState(l, state, rprop);
    EXPECT_EQ(vsy_ObjectError(l), 0);
    expectNoReport();

    const auto shape = target.shape("TEMP.EL:1");
    // 16 words are 2 elements times 4 nodes times 2 sections, with rows 1 and 2 columns for the
    // two elements.
    EXPECT_EQ(shape.length, 16);
    EXPECT_EQ(shape.rows, 1);
    EXPECT_EQ(shape.columns, 2);
    EXPECT_EQ(target.text("TEMP.EL:1", "Structure"), "ElementNode");
    EXPECT_EQ(target.text("TEMP.EL:1", "Link.Section"), "LAYPOS.E:1");
    EXPECT_EQ(target.text("TEMP.EL:1", "Link.Layers"), "LAYERS.E:1");
    EXPECT_EQ(target.text("TEMP.EL:1", "Link.Cid"), "CID.E:1");
    const std::vector<float> saved = target.values<float>("TEMP.EL:1");
    ASSERT_EQ(saved.size(), 16u);
    EXPECT_EQ(std::vector<float>(saved.begin(), saved.begin() + 8), std::vector<float>(values, values + 8));
    const std::vector<int> words = target.values<int>("TEMP.EL:1");
    // All eight words of element 2 are the undefined marker, read as ints as -1.
    EXPECT_EQ(std::vector<int>(words.begin() + 8, words.end()), std::vector<int>(8, -1));
    EXPECT_EQ(target.values<int>("LAYPOS.E:1"), std::vector<int>(packed, packed + 2));
    EXPECT_EQ(target.values<int>("LAYERS.E:1"), std::vector<int>(layers, layers + 4));
    EXPECT_EQ(target.values<int>("CID.E:1"), (std::vector<int>{101, 102}));

    vis_State* back = vis_StateBegin();
    vis_StateSetObject(back, 2070, gridfun);
    vis_RProp* again = vis_RPropBegin();
    vis_RPropDef(again, 4, 1);
    vis_RPropSetDatasetName(again, "TEMP.EL:1");
    vdm_LManLoadState(l, back, again);
    EXPECT_EQ(vsy_ObjectError(l), 0);
    expectNoReport();
    const int ids[2] = {1, 2};
    int stat[2] = {-1, -1}, nsect[2] = {0, 0};
    vis_StateDataStat(back, 2, ids, stat);
    // Element 1 comes back with 2 sections.
    vis_StateDataSect(back, 2, ids, nsect);
    EXPECT_EQ(stat[0], 1);
    EXPECT_EQ(stat[1], 0);
    EXPECT_EQ(nsect[0], 2);
    int codes[2] = {}, numbers[2] = {};
    vis_StateDataLayers(back, 1, codes, numbers);
    EXPECT_EQ(std::vector<int>(codes, codes + 2), (std::vector<int>{7, 8}));
    EXPECT_EQ(std::vector<int>(numbers, numbers + 2), (std::vector<int>{1, 2}));
    // With section 0 the read returns all eight values of element 1, both sections in order.
    vis_StateSetSection(back, 0);
    float got[8] = {};
    vis_StateData(back, 1, ids, got);
    EXPECT_EQ(std::vector<float>(got, got + 8), std::vector<float>(values, values + 8));
    int system = -1;
    vis_StateGetSystem(back, &system);
    EXPECT_EQ(system, 1);

    vis_RPropEnd(again);
    vis_StateEnd(back);
    vdm_LManEnd(l);
    vis_RPropEnd(rprop);
    vis_IdTranEnd(systems);
    vis_StateEnd(state);
    vis_GridFunEnd(gridfun);
    end(m);
}

} // namespace

} // namespace l_man_save_test
