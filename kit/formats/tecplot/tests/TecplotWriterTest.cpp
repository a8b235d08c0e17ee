// The Tecplot writer: kit models and states written in write status, read back through the
// library's own reader and, for the file's records, word by word; the samples read, written
// again and read back equal; a full disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/system/vsy_Error.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/tests/KitLibFixture.h"
#include "kit/writers/tests/WriterRoundTrip.h"

namespace tecplot_writer_test {

namespace {

using namespace writertest;

// A result to write.
struct Result
{
    int parent = 1, datatype = VIS_SCALAR, rtype = 15;
    int i = 1, j = 0;
    float time = 0;
    std::vector<std::vector<float>> values;
};

std::vector<std::vector<float>> Values(int n, int per, float scale)
{
    std::vector<std::vector<float>> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < per; ++k)
            v[static_cast<std::size_t>(i)].push_back(scale * (i + 1) + 0.25f * k);
    return v;
}

class TecplotWriter : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            (std::string("tecplotw_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
        m_lib = vdm_TecplotLibBegin();
        ASSERT_NE(m_lib, nullptr);
        m_df = vdm_DataFunBegin();
        m_type = VDM_TECPLOTLIB_TYPE;
        vdm_TecplotLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_TecplotLibEnd(m_lib);
        KitTest::TearDown();
    }
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    int create(const std::string& file)
    {
        vdm_DataFunSetStatus(m_df, 2);
        return openPath(file);
    }
    int finish()
    {
        vdm_DataFunClose(m_df);
        const int code = vdm_DataFunError(m_df);
        vdm_DataFunSetStatus(m_df, 1);
        return code;
    }
    int writeState(vis_Model* model, const Result& r)
    {
        void* gridfun = nullptr;
        vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
        vis_State* state = vis_StateBegin();
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
        const int n = static_cast<int>(r.values.size());
        vis_StateDef(state, n, r.parent, 0, r.datatype);
        for (int i = 1; i <= n; ++i)
            vis_StateSetData(state, i, r.values[static_cast<std::size_t>(i - 1)].data());
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropDef(rprop, r.parent, 0);
        vis_RPropSetType(rprop, r.rtype);
        rprop->ids[0] = r.i;
        rprop->ids[1] = r.j;
        vis_RPropSetValuefv(rprop, 3, &r.time);
        vdm_DataFunWriteState(m_df, rprop, state);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
        return vdm_DataFunError(m_df);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        for (int k = 0; k < n; ++k) {
            char name[VDM_DATASET_NAME] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, name, &length, &rows, &columns, &type);
            out.push_back(name);
        }
        return out;
    }
    std::vector<float> floats(const std::string& name)
    {
        int n = 0;
        vdm_DataFunGetNumDatasets(m_df, &n);
        for (int k = 0; k < n; ++k) {
            char dsname[VDM_DATASET_NAME] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, k, dsname, &length, &rows, &columns, &type);
            if (name != dsname)
                continue;
            if (type == SYS_DOUBLE) {
                std::vector<double> d(static_cast<std::size_t>(length));
                vdm_DataFunReadDataset(m_df, k, d.data());
                return std::vector<float>(d.begin(), d.end());
            }
            std::vector<float> v(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(m_df, k, v.data());
            return v;
        }
        return {};
    }
    vdm_TecplotLib* m_lib = nullptr;
};

// The file's words from a position: strings of 4-byte characters.
std::string StringAt(const std::string& bytes, std::size_t* at)
{
    std::string s;
    for (;;) {
        int c = 0;
        std::memcpy(&c, bytes.data() + *at, 4);
        *at += 4;
        if (c == 0)
            return s;
        s += static_cast<char>(c);
    }
}

int IntAt(const std::string& bytes, std::size_t at)
{
    int v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Hexahedra and pentahedra of part "body" without states: one brick zone named body, the
// pentahedron written with its third and sixth corners doubled; the scratch file is gone.
TEST_F(TecplotWriter, HexahedraAndPentahedraMakeOneBrickZone)
{
    vis_Model* model = ElemModel(14, {{VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
                                      {VIS_SHAPE_WED, 0, {9, 10, 11, 12, 13, 14}, 1}},
                                 "body", nullptr);
    ASSERT_EQ(create(path("b.plt")), 0);
    vdm_DataFunWriteModel(m_df, model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(access(path("b.plt.vdm").c_str(), F_OK), 0);
    ASSERT_EQ(finish(), 0);
    EXPECT_NE(access(path("b.plt.vdm").c_str(), F_OK), 0);
    const std::string f = KitTestReadFile(path("b.plt"));
    ASSERT_GT(f.size(), 100u);
    EXPECT_EQ(f.substr(0, 8), "#!TDV112");
    std::size_t at = 16;
    EXPECT_EQ(StringAt(f, &at), "Tecplot Export");
    EXPECT_EQ(IntAt(f, at), 3);
    at += 4;
    EXPECT_EQ(StringAt(f, &at), "CoordinateX");
    StringAt(f, &at);
    StringAt(f, &at);
    float marker = 0;
    std::memcpy(&marker, f.data() + at, 4);
    EXPECT_EQ(marker, 299.0f);
    at += 4;
    EXPECT_EQ(StringAt(f, &at), "body");
    EXPECT_EQ(IntAt(f, at + 20), 5); // after parent, strand, time (8) and colour: the zone type
    // The connectivity closes the file: the wedge's corners 0 1 2 2 3 4 5 5 (after the hex's
    // eight in the zone's node positions 8.. 13).
    std::vector<int> last;
    for (int k = 0; k < 8; ++k)
        last.push_back(IntAt(f, f.size() - 32 + 4 * static_cast<std::size_t>(k)));
    EXPECT_EQ(last, (std::vector<int>{8, 9, 10, 10, 11, 12, 13, 13}));

    ASSERT_EQ(openPath(path("b.plt")), 0);
    vis_Model* back = LoadModel(m_df);
    int nn = 0, ne = 0;
    vis_ConnectInq(ConnectOf(back), &nn, &ne);
    EXPECT_EQ(nn, 14);
    EXPECT_EQ(ne, 2);
    KitTestEndModel(back);
    KitTestEndModel(model);
}

// A triangle part without name and id 2 gives the zone "2d-2".
TEST_F(TecplotWriter, APartWithoutNameNamesItsZoneByCodeAndPart)
{
    vis_Model* model = ElemModel(3, {{VIS_SHAPE_TRI, 0, {1, 2, 3}, 2}}, nullptr, nullptr);
    ASSERT_EQ(create(path("t.plt")), 0) << reportText();
    vdm_DataFunWriteModel(m_df, model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    ASSERT_EQ(finish(), 0) << reportText();
    const std::string f = KitTestReadFile(path("t.plt"));
    EXPECT_NE(f.find(std::string("2\0\0\0d\0\0\0-\0\0\0" "2\0\0\0\0\0\0\0", 20)), std::string::npos);
    KitTestEndModel(model);
}

// Every shape and two parts over three states of a node scalar and an element vector; the
// element vector is missing from the third state (passive there). Read back: the same
// elements, and each state's values on the same entities.
TEST_F(TecplotWriter, ModelsAndStatesReadBackEqual)
{
    std::vector<Elem> e = {
        {VIS_SHAPE_LINE, 0, {1, 2}, 1},
        {VIS_SHAPE_TRI, 0, {1, 2, 3}, 1},
        {VIS_SHAPE_QUAD, 0, {1, 2, 3, 4}, 1},
        {VIS_SHAPE_TET, 0, {1, 2, 3, 4}, 2},
        {VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 2},
        {VIS_SHAPE_POLYGON, 6, {3, 4, 5, 6, 7, 3}, 1},
        // Two polyhedra (tetrahedra) sharing the face 22 23 24.
        {VIS_SHAPE_POLYHEDRON, 16, {21, 23, 22, 21, 21, 22, 24, 21, 22, 23, 24, 22, 23, 21, 24, 23}, 2},
        {VIS_SHAPE_POLYHEDRON, 16, {25, 22, 23, 25, 25, 23, 24, 25, 25, 24, 22, 25, 22, 24, 23, 22}, 2},
    };
    vis_Model* model = ElemModel(25, e);
    ASSERT_EQ(create(path("m.plt")), 0);
    vdm_DataFunWriteModel(m_df, model);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    for (int s = 1; s <= 3; ++s) {
        Result t;
        t.i = s;
        t.time = 0.5f * s;
        t.values = Values(25, 1, 1.0f + s);
        ASSERT_EQ(writeState(model, t), 0);
        if (s == 3)
            continue;
        Result v;
        v.parent = 4;
        v.rtype = 5; // a vector quantity
        v.datatype = VIS_VECTOR;
        v.i = s;
        v.time = 0.5f * s;
        v.values = Values(8, 3, 10.0f * s);
        ASSERT_EQ(writeState(model, v), 0);
    }
    ASSERT_EQ(finish(), 0);

    ASSERT_EQ(openPath(path("m.plt")), 0);
    vis_Model* back = LoadModel(m_df);
    vis_Connect* c = ConnectOf(model);
    vis_Connect* b = ConnectOf(back);
    int nn = 0, ne = 0, bn = 0, be = 0;
    vis_ConnectInq(c, &nn, &ne);
    vis_ConnectInq(b, &bn, &be);
    EXPECT_EQ(be, ne);
    std::vector<std::string> all;
    for (const std::string& n : names())
        all.push_back(n);
    std::string list;
    for (const std::string& n : all)
        list += n + " ";
    // Node values: every read-back node equals the written node at its coordinates.
    const std::map<std::string, int> nodes = Signatures(c, true);
    int checked = 0;
    for (const std::string& n : all) {
        if (n.find(".N") == std::string::npos || n.rfind("X.", 0) == 0 || n.rfind("NID", 0) == 0)
            continue;
        const std::vector<float> v = floats(n);
        const std::size_t colon = n.rfind(':');
        const int s = colon == std::string::npos ? 0 : std::atoi(n.c_str() + colon + 1);
        if (v.size() != static_cast<std::size_t>(bn) || s < 1 || s > 3)
            continue;
        for (int i = 1; i <= bn; ++i) {
            const auto at = nodes.find(Signature(b, i, true));
            ASSERT_NE(at, nodes.end());
            EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(i - 1)], (1.0f + s) * static_cast<float>(at->second)) << n;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 3) << list;
    // Element vectors in the first two states (each component a scalar of the reader), by
    // element; the third state holds none (passive there).
    const std::map<std::string, int> elems = Signatures(c, false, true);
    int vectors = 0;
    for (int s = 1; s <= 2; ++s)
        for (int k = 0; k < 3; ++k) {
            const std::string n = std::string("UNKNOWN.[Acceleration_") + "xyz"[k] + "].E:" + std::to_string(s);
            const std::vector<float> v = floats(n);
            ASSERT_EQ(v.size(), static_cast<std::size_t>(be)) << n << " in " << list;
            for (int i = 1; i <= be; ++i) {
                const auto at = elems.find(Signature(b, i, false, true));
                ASSERT_NE(at, elems.end()) << n << " element " << i;
                EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(i - 1)], 10.0f * s * static_cast<float>(at->second) + 0.25f * k)
                    << n;
            }
            ++vectors;
        }
    EXPECT_EQ(vectors, 6);
    // The vector's components are named by its contents and the component labels.
    const std::string f = KitTestReadFile(path("m.plt"));
    for (const char* label : {"Acceleration x", "Acceleration y", "Acceleration z"}) {
        std::string words;
        for (const char* p = label; *p; ++p)
            words += std::string(1, *p) + std::string(3, '\0');
        EXPECT_NE(f.find(words + std::string(4, '\0')), std::string::npos) << label;
    }
    KitTestEndModel(back);
    KitTestEndModel(model);
}

// Three states of a model of interface quadrilaterals with feaspec 3 (a wall) and a tetrahedron:
// the zones of every state named with their step, the wall's condition an auxiliary item that
// reads back as the zone's boundary condition; one state of indices 0 and 0 keeps plain names.
TEST_F(TecplotWriter, StepNamesAndTheWallCondition)
{
    for (int states : {3, 1}) {
        SCOPED_TRACE(states);
        vis_Model* model = ElemModel(5, {{VIS_SHAPE_TET, 0, {1, 2, 3, 4}, 1}, {VIS_SHAPE_TRI, 0, {1, 2, 5}, 2}},
                                     "body", "skin");
        vis_Connect* c = ConnectOf(model);
        const int e2 = 2, fea = 14, spec = 3;
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e2, fea);
        vis_ConnectSetElemAssoc(c, 12, e2, spec);
        ASSERT_EQ(create(path("w.plt")), 0);
        vdm_DataFunWriteModel(m_df, model);
        for (int s = 1; s <= states; ++s) {
            Result t;
            t.i = states == 1 ? 0 : s;
            t.time = 1.0f * s;
            t.values = Values(5, 1, 1.0f);
            ASSERT_EQ(writeState(model, t), 0);
        }
        ASSERT_EQ(finish(), 0) << reportText();
        const std::string f = KitTestReadFile(path("w.plt"));
        const auto has = [&](const std::string& text) {
            std::string words;
            for (char ch : text)
                words += std::string(1, ch) + std::string(3, '\0');
            return f.find(words + std::string(4, '\0')) != std::string::npos;
        };
        if (states == 3) {
            EXPECT_TRUE(has("body Step 1 Incr 0"));
            EXPECT_TRUE(has("skin Step 3 Incr 0"));
        } else {
            EXPECT_TRUE(has("body"));
            EXPECT_FALSE(has("body Step 0 Incr 0"));
        }
        EXPECT_TRUE(has("Common.BoundaryCondition"));
        EXPECT_TRUE(has("wall"));
        ASSERT_EQ(openPath(path("w.plt")), 0);
        EXPECT_EQ(m_lib->boundary, 1);
        close();
        KitTestEndModel(model);
    }
}

// Two polyhedra that run a shared face the same way both claim its left side: Close stops
// with the face's three lowest nodes, and the scratch file is still removed.
TEST_F(TecplotWriter, AFaceSideTakenTwiceIsRefused)
{
    const std::vector<int> tet = {1, 3, 2, 1, 1, 2, 4, 1, 2, 3, 4, 2, 3, 1, 4, 3};
    const std::vector<int> twin = {1, 3, 2, 1, 1, 2, 5, 1, 2, 3, 5, 2, 3, 1, 5, 3};
    vis_Model* model = ElemModel(5, {{VIS_SHAPE_POLYHEDRON, 16, tet, 1}, {VIS_SHAPE_POLYHEDRON, 16, twin, 1}});
    ASSERT_EQ(create(path("p.plt")), 0);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), SYS_ERROR_OPERATION);
    expectReport("vdm_TecplotLibClose", SYS_ERROR_OPERATION, "Invalid adjacent elements on face [1-2-3]");
    EXPECT_NE(access(path("p.plt.vdm").c_str(), F_OK), 0);
    KitTestEndModel(model);
}

// A full disk: the output is the full device; Close reports it and removes the scratch file.
TEST_F(TecplotWriter, AFullDiskIsReported)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no full device";
    ASSERT_EQ(symlink("/dev/full", path("full.plt").c_str()), 0);
    vis_Model* model = ElemModel(4, {{VIS_SHAPE_TET, 0, {1, 2, 3, 4}, 1}});
    ASSERT_EQ(create(path("full.plt")), 0);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(finish(), SYS_ERROR_FILE);
    EXPECT_NE(access(path("full.plt.vdm").c_str(), F_OK), 0);
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    KitTestEndModel(model);
}

// The state index a result dataset's name ends with (0 for none).
int StateOf(const std::string& name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
}

bool IsResult(const std::string& n)
{
    for (const char* model : {"HIST.", "X.", "NID.", "EID.", "ELEM.", "PARTID.", "MID.", "PID.", "ERS."})
        if (n.rfind(model, 0) == 0)
            return false;
    const std::string head = n.substr(0, n.find(':'));
    return head.size() > 2 && (head.compare(head.size() - 2, 2, ".N") == 0 || head.compare(head.size() - 2, 2, ".E") == 0);
}

// Every sample read, written back as a Tecplot file and read again: the same elements (the
// ordered zones come back as finite-element zones of the same cells) and, for every result of
// every state, a result of that state with the same values on the same entities.
TEST_F(TecplotWriter, TheSamplesReadBackEqual)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/tecplot/";
    int ran = 0;
    for (const char* name : {"NASA_Blended_Wing.plt", "mach_0.1.plt", "point_febrick_3d_02.plt"}) {
        SCOPED_TRACE(name);
        if (access((dir + name).c_str(), R_OK) != 0)
            continue;
        ++ran;
        ASSERT_EQ(openPath(dir + name), 0);
        vis_Model* model = LoadModel(m_df);
        vis_Connect* c = ConnectOf(model);
        int nn = 0, ne = 0;
        vis_ConnectInq(c, &nn, &ne);
        std::vector<std::string> results;
        std::map<std::string, std::vector<float>> values;
        for (const std::string& n : names())
            if (IsResult(n)) {
                results.push_back(n);
                values[n] = floats(n);
            }
        std::vector<std::pair<vis_State*, vis_RProp*>> states = LoadStates(m_df, model, results);
        close();
        ASSERT_EQ(create(path("again.plt")), 0);
        vdm_DataFunWriteModel(m_df, model);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
        for (auto& [state, rprop] : states) {
            vdm_DataFunWriteState(m_df, rprop, state);
            EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
        }
        ASSERT_EQ(finish(), 0) << reportText();

        ASSERT_EQ(openPath(path("again.plt")), 0) << reportText();
        vis_Model* back = LoadModel(m_df);
        vis_Connect* b = ConnectOf(back);
        int bn = 0, be = 0;
        vis_ConnectInq(b, &bn, &be);
        std::map<std::string, int> ea, eb;
        for (int e = 1; e <= ne; ++e)
            ++ea[Signature(c, e, false)];
        for (int e = 1; e <= be; ++e)
            ++eb[Signature(b, e, false)];
        EXPECT_EQ(ea.size(), eb.size());
        EXPECT_TRUE(ea == eb);
        const std::map<std::string, int> nodeA = Signatures(c, true), elemA = Signatures(c, false);
        std::vector<std::string> again;
        for (const std::string& n : names())
            if (IsResult(n))
                again.push_back(n);
        EXPECT_EQ(again.size(), results.size());
        int matched = 0;
        for (const std::string& n : again) {
            const std::vector<float> v = floats(n);
            const bool node = n.find(".N") != std::string::npos;
            const int count = node ? bn : be;
            if (count == 0 || v.size() % static_cast<std::size_t>(count) != 0)
                continue;
            const std::size_t per = v.size() / static_cast<std::size_t>(count);
            const std::map<std::string, int>& sig = node ? nodeA : elemA;
            bool found = false;
            for (const std::string& o : results) {
                if (StateOf(o) != StateOf(n))
                    continue;
                const std::vector<float>& w = values[o];
                if (w.size() != per * static_cast<std::size_t>(node ? nn : ne))
                    continue;
                bool equal = true;
                for (int i = 1; i <= count && equal; ++i) {
                    const auto at = sig.find(Signature(b, i, node));
                    if (at == sig.end() || at->second < 0)
                        continue;
                    for (std::size_t k = 0; k < per && equal; ++k)
                        equal = v[(i - 1) * per + k] == w[(static_cast<std::size_t>(at->second) - 1) * per + k];
                }
                if (equal) {
                    found = true;
                    break;
                }
            }
            EXPECT_TRUE(found) << n;
            matched += found;
        }
        EXPECT_EQ(matched, static_cast<int>(results.size()));
        std::printf("%s: %d nodes, %d elements, %zu results -> %d nodes, %d elements, %zu results\n", name, nn, ne,
                    results.size(), bn, be, again.size());
        KitTestEndModel(back);
        KitTestEndModel(model);
        close();
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

} // namespace

} // namespace tecplot_writer_test
