// The EnSight Gold writer: kit models and states written in write status and read back
// through the library's own reader; the samples read, written again and read back equal; the
// files' own bytes and the case text for the writer's edge cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/tests/WriterRoundTrip.h"

namespace en_sight_writer_test {

namespace {

using namespace writertest;

// Every shape the EnSight element table holds, and polygons and polyhedra, in two parts.
vis_Model* AllShapes()
{
    std::vector<Elem> e = {
        {VIS_SHAPE_POINT, 1, {1}, 1},
        {VIS_SHAPE_LINE, 0, {1, 2}, 1},
        {VIS_SHAPE_LINE, 3, {1, 2, 3}, 1},
        {VIS_SHAPE_TRI, 0, {1, 2, 3}, 1},
        {VIS_SHAPE_TRI, 3, {1, 2, 3, 4, 5, 6}, 1},
        {VIS_SHAPE_QUAD, 0, {1, 2, 3, 4}, 1},
        {VIS_SHAPE_QUAD, 3, {1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {VIS_SHAPE_POLYGON, 6, {3, 4, 5, 6, 7, 3}, 1},
        {VIS_SHAPE_TET, 0, {1, 2, 3, 4}, 2},
        {VIS_SHAPE_TET, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2},
        {VIS_SHAPE_PYR, 0, {1, 2, 3, 4, 5}, 2},
        {VIS_SHAPE_WED, 0, {1, 2, 3, 4, 5, 6}, 2},
        {VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 2},
        {VIS_SHAPE_HEX, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 2},
        // A tetrahedron as a polyhedron: four triangles, each closed by its first node.
        {VIS_SHAPE_POLYHEDRON, 16, {21, 23, 22, 21, 21, 22, 24, 21, 22, 23, 24, 22, 23, 21, 24, 23}, 2},
    };
    return ElemModel(24, e);
}

// A model's mesh in its own terms: per element user id its shape, order, part and the user
// ids and coordinates of its nodes.
struct Mesh
{
    std::map<int, std::tuple<int, int, int, std::vector<int>>> elements;
    std::map<int, std::vector<float>> nodes; // user id -> coordinates
};

Mesh Summarise(vis_Model* model)
{
    Mesh m;
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    std::vector<int> nodes(256);
    for (int e = 1; e <= ne; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0, id = 0, part = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNode(c, e, &n, nodes.data());
        vis_ConnectElemAssoc(c, VIS_ASSOC_USERID, 1, &e, &id);
        vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &e, &part);
        std::vector<int> ids;
        for (int k = 0; k < n; ++k) {
            int nid = 0;
            vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &nodes[static_cast<std::size_t>(k)], &nid);
            ids.push_back(nid);
            float x[3];
            vis_ConnectCoords(c, 1, &nodes[static_cast<std::size_t>(k)], x);
            m.nodes[nid] = {x[0], x[1], x[2]};
        }
        m.elements[id] = {shape, maxi == 2 ? 0 : maxi, part, ids};
    }
    return m;
}

// A result to write: entity type, data type, result type, ids, time, values per entity.
struct Result
{
    int parent = 1, datatype = VIS_SCALAR, rtype = VIS_RTYPE_UNKNOWN;
    std::string qualifier = "Temp";
    int step = 1;
    float time = 0;
    std::vector<std::vector<float>> values;
    const char* complexPart = nullptr; // "Real" or "Imaginary"
};

class EnSightWriterTest : public EnSightLibFixture
{
protected:
    int create(const std::string& file)
    {
        vdm_EnSightLibSetStatus(m_lib, VDM_ENSIGHTLIB_WRITE);
        return openPath(file);
    }
    int finish()
    {
        vdm_DataFunClose(m_df);
        const int code = vdm_DataFunError(m_df);
        vdm_EnSightLibSetStatus(m_lib, VDM_ENSIGHTLIB_READ);
        return code;
    }
    int writeModel(vis_Model* model)
    {
        vdm_DataFunWriteModel(m_df, model);
        return vdm_DataFunError(m_df);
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
        std::snprintf(rprop->comptext, sizeof rprop->comptext, "%s", r.qualifier.c_str());
        rprop->ids[0] = r.step;
        vis_RPropSetValuefv(rprop, 3, &r.time);
        if (r.complexPart)
            vis_RPropSetValuec(rprop, 11, r.complexPart);
        vdm_DataFunWriteState(m_df, rprop, state);
        vis_RPropEnd(rprop);
        vis_StateEnd(state);
        return vdm_DataFunError(m_df);
    }
    std::string text(const std::string& name) { return KitTestReadFile(path(name)); }
    // Writes the states and ends them with their result properties: the first error code.
    int writeStates(std::vector<std::pair<vis_State*, vis_RProp*>>& states)
    {
        int code = 0;
        for (auto& [state, rprop] : states) {
            vdm_DataFunWriteState(m_df, rprop, state);
            const int error = vdm_DataFunError(m_df);
            code = code ? code : error;
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
        }
        states.clear();
        return code;
    }
};

std::vector<std::vector<float>> Values(int n, int per, float scale)
{
    std::vector<std::vector<float>> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < per; ++k)
            v[static_cast<std::size_t>(i)].push_back(scale * (i + 1) + 0.25f * k);
    return v;
}

TEST_F(EnSightWriterTest, EveryShapeInTwoPartsReadsBackEqual)
{
    vis_Model* model = AllShapes();
    ASSERT_EQ(create(path("out.case")), 0);
    ASSERT_EQ(writeModel(model), 0);
    ASSERT_EQ(finish(), 0);
    const Mesh a = Summarise(model);
    ASSERT_EQ(openPath(path("out.case")), 0);
    vis_Model* back = LoadModel(m_df);
    const Mesh b = Summarise(back);
    EXPECT_EQ(a.elements, b.elements);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(partName(1), "left");
    EXPECT_EQ(partName(2), "right");
    KitTestEndModel(back);
    KitTestEndModel(model);
    // The case names the geometry by its file name alone.
    EXPECT_EQ(text("out.case"), "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel:              out.geo\n");
}

TEST_F(EnSightWriterTest, StatesOfScalarsVectorsTensorsAndComplexResultsReadBack)
{
    vis_Model* model = AllShapes();
    ASSERT_EQ(create(path("r.case")), 0);
    ASSERT_EQ(writeModel(model), 0);
    std::map<std::string, std::vector<float>> written;
    for (int s = 1; s <= 3; ++s) {
        Result t;
        t.step = s;
        t.time = 0.5f * s;
        t.values = Values(24, 1, 1.0f + s);
        ASSERT_EQ(writeState(model, t), 0);
        Result v;
        v.parent = 4;
        v.datatype = VIS_VECTOR;
        v.qualifier = "Vel";
        v.step = s;
        v.time = 0.5f * s;
        v.values = Values(15, 3, 10.0f * s);
        ASSERT_EQ(writeState(model, v), 0);
    }
    Result ten;
    ten.datatype = VIS_TENSOR;
    ten.qualifier = "Str";
    ten.step = 2;
    ten.time = 1.0f;
    ten.values = Values(24, 6, 3.0f);
    ASSERT_EQ(writeState(model, ten), 0);
    Result re;
    re.qualifier = "Amp";
    re.step = 1;
    re.time = 0.5f;
    re.values = Values(24, 1, 7.0f);
    re.complexPart = "Real";
    ASSERT_EQ(writeState(model, re), 0);
    Result im = re;
    im.values = Values(24, 1, -2.0f);
    im.complexPart = "Imaginary";
    ASSERT_EQ(writeState(model, im), 0);
    ASSERT_EQ(finish(), 0);

    // Equal time series share set 1; the tensor has its own; the complex pair has two files.
    const std::string c = text("r.case");
    EXPECT_NE(c.find("scalar per node:                  1 Temp_N r.file1_******\n"), std::string::npos) << c;
    EXPECT_NE(c.find("vector per element:               1 Vel_E r.file2_******\n"), std::string::npos) << c;
    EXPECT_NE(c.find("tensor symm per node:            2 Str_N r.file3_******\n"), std::string::npos) << c;
    EXPECT_NE(c.find("complex scalar per node:          3 Amp_N r.file4_****** r.file5_****** 0.000000e+00\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("time set:            1\nnumber of steps:     3\nfilename numbers:         1\n"
                     "                          2\n                          3\ntime values:         5.000000e-01\n"
                     "                     1.000000e+00\n                     1.500000e+00\n"),
              std::string::npos)
        << c;
    EXPECT_EQ(c.find("time set:            4"), std::string::npos) << c;
    EXPECT_TRUE(access(path("r.file5_000001").c_str(), R_OK) == 0);

    ASSERT_EQ(openPath(path("r.case")), 0);
    // Read-back entities by their user ids: nodes 100 + k, elements 10 + e.
    vis_Model* back = LoadModel(m_df);
    void* object = nullptr;
    vis_ModelGetObject(back, VIS_OBJ_CONNECT, &object);
    auto* bc = static_cast<vis_Connect*>(object);
    int nn = 0, ne = 0;
    vis_ConnectInq(bc, &nn, &ne);
    const auto original = [&](bool node, int index) {
        int id = 0;
        if (node)
            vis_ConnectNodeAssoc(bc, VIS_ASSOC_USERID, 1, &index, &id);
        else
            vis_ConnectElemAssoc(bc, VIS_ASSOC_USERID, 1, &index, &id);
        return node ? id - 100 : id - 10;
    };
    const std::vector<std::string> names = datasetNames();
    std::string all;
    for (const std::string& n : names)
        all += n + " ";
    const auto check = [&](const std::string& n, bool node, int per, const Result& r) {
        const std::vector<float> v = readFloats(n);
        const int count = node ? nn : ne;
        ASSERT_EQ(v.size(), static_cast<std::size_t>(count * per)) << n;
        for (int i = 1; i <= count; ++i) {
            const int o = original(node, i);
            ASSERT_GE(o, 1) << n;
            for (int k = 0; k < per; ++k)
                EXPECT_FLOAT_EQ(v[static_cast<std::size_t>((i - 1) * per + k)],
                                r.values[static_cast<std::size_t>(o - 1)][static_cast<std::size_t>(k)])
                    << n << " entity " << i << " component " << k;
        }
        written[n] = v;
    };
    for (const std::string& n : names) {
        if (n.find("Temp_N") != std::string::npos && n.find(":1") != std::string::npos) {
            Result t;
            t.values = Values(24, 1, 2.0f);
            check(n, true, 1, t);
        }
        if (n.find("Vel_E") != std::string::npos && n.find(":3") != std::string::npos) {
            Result v;
            v.values = Values(15, 3, 30.0f);
            check(n, false, 3, v);
        }
        if (n.find("Str_N") != std::string::npos)
            check(n, true, 6, ten);
        if (n.find("Amp_N") != std::string::npos && n.find(".I.") == std::string::npos)
            check(n, true, 1, re);
    }
    KitTestEndModel(back);
    EXPECT_EQ(written.size(), 4u) << all;
    KitTestEndModel(model);
}

} // namespace

namespace {

// The state index a result dataset's name ends with (0 for none).
int StateOf(const std::string& name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
}

bool IsResult(const std::string& n)
{
    // Model datasets, positions and library datasets are no results.
    for (const char* model : {"HIST.", "REMESH.", "X.", "NID.", "EID.", "ELEM.", "PARTID."})
        if (n.rfind(model, 0) == 0)
            return false;
    const std::size_t colon = n.find(':');
    const std::string head = n.substr(0, colon);
    return head.size() > 2 && (head.compare(head.size() - 2, 2, ".N") == 0 || head.compare(head.size() - 2, 2, ".E") == 0);
}

} // namespace

// Every sample case read, written back as EnSight Gold and read again: the same elements of
// the same parts at the same coordinates, and for every result of every state a result of
// that state with the same values on the same entities.
TEST_F(EnSightWriterTest, TheSamplesReadBackEqual)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/";
    int ran = 0;
    for (const char* name : {"elements/elements.case", "elements6/elements6.case", "naca_bin/naca.bin.case",
                             "test_bin/TEST_bin.case", "blow1_ascii/blow1_ascii.case", "blow2_bin/blow2_bin.case"}) {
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
        for (const std::string& n : datasetNames())
            if (IsResult(n))
                results.push_back(n);
        std::map<std::string, std::vector<float>> values;
        for (const std::string& n : results) {
            values[n] = readFloats(n);
        }
        // The values are written from states the library manager loads.
        vdm_DataFunClose(m_df);
        ASSERT_EQ(openPath(dir + name), 0);
        std::vector<std::pair<vis_State*, vis_RProp*>> states = LoadStates(m_df, model, results);
        vdm_DataFunClose(m_df);
        ASSERT_EQ(create(path("again.case")), 0);
        ASSERT_EQ(writeModel(model), 0);
        ASSERT_EQ(writeStates(states), 0);
        ASSERT_EQ(finish(), 0);

        ASSERT_EQ(openPath(path("again.case")), 0);
        vis_Model* back = LoadModel(m_df);
        vis_Connect* b = ConnectOf(back);
        int bn = 0, be = 0;
        vis_ConnectInq(b, &bn, &be);
        // Elements: the same multiset of signatures.
        std::map<std::string, int> ea, eb;
        for (int e = 1; e <= ne; ++e)
            ++ea[Signature(c, e, false)];
        for (int e = 1; e <= be; ++e)
            ++eb[Signature(b, e, false)];
        EXPECT_EQ(ea, eb);
        const std::map<std::string, int> na = Signatures(c, true), nodeA = na;
        const std::map<std::string, int> ela = Signatures(c, false);
        std::vector<std::string> again;
        for (const std::string& n : datasetNames())
            if (IsResult(n))
                again.push_back(n);
        EXPECT_EQ(again.size(), results.size());
        // Each written result equals an original of the same state on every entity whose
        // signature is unique in the original.
        int matched = 0;
        for (const std::string& n : again) {
            const std::vector<float> v = readFloats(n);
            const bool node = n.find(".N") != std::string::npos && (n.find(".E") == std::string::npos ||
                                                                    n.find(".N") > n.find(".E"));
            const int count = node ? bn : be;
            if (count == 0 || v.size() % static_cast<std::size_t>(count) != 0)
                continue;
            const std::size_t per = v.size() / static_cast<std::size_t>(count);
            bool found = false;
            for (const std::string& o : results) {
                // A static result is written at step 0 and comes back at the state of time 0.
                if (StateOf(o) != StateOf(n) && StateOf(o) != 0)
                    continue;
                if ((o.find(".I.") == std::string::npos) != (n.find(".I.") == std::string::npos))
                    continue;
                const std::vector<float>& w = values[o];
                const int ocount = node ? nn : ne;
                if (w.size() != per * static_cast<std::size_t>(ocount))
                    continue;
                bool equal = true;
                for (int i = 1; i <= count && equal; ++i) {
                    const auto at = (node ? nodeA : ela).find(Signature(b, i, node));
                    if (at == (node ? nodeA : ela).end() || at->second < 0)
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
        vdm_DataFunClose(m_df);
    }
    if (ran == 0)
        GTEST_SKIP() << "test data absent";
}

namespace {

// A geometry step as written and read back: its model's element and node signatures.
struct StepMesh
{
    std::map<std::string, int> elements, nodes;
};

StepMesh MeshOf(vis_Model* model)
{
    StepMesh m;
    vis_Connect* c = ConnectOf(model);
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    for (int e = 1; e <= ne; ++e)
        ++m.elements[Signature(c, e, false)];
    for (int n = 1; n <= nn; ++n)
        ++m.nodes[Signature(c, n, true)];
    return m;
}

} // namespace

// A model whose geometry changes, written one geometry step after the other, each followed
// by its states: every step has a geometry file of its own, named by its number in a time
// set of the steps' first times, and reads back as the model of its step (the root library,
// then the library of each later step) with the states of that step.
TEST_F(EnSightWriterTest, EveryGeometryStepOfAChangingModelReadsBack)
{
    vis_Model* a = ElemModel(8, {{VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1}});
    vis_Model* b = ElemModel(12, {{VIS_SHAPE_HEX, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 1}, {VIS_SHAPE_QUAD, 0, {9, 10, 11, 12}, 2}});
    ASSERT_EQ(create(path("c.case")), 0);
    ASSERT_EQ(writeModel(a), 0);
    // A model written before any state of its step replaces that step.
    ASSERT_EQ(writeModel(a), 0);
    Result t;
    for (int step = 1; step <= 2; ++step) {
        t.step = step;
        t.time = 0.5f * step;
        t.values = Values(8, 1, static_cast<float>(step));
        ASSERT_EQ(writeState(a, t), 0);
    }
    EXPECT_TRUE(access(path("c.geo").c_str(), R_OK) == 0);
    ASSERT_EQ(writeModel(b), 0);
    t.step = 3;
    t.time = 2.0f;
    t.values = Values(12, 1, 3.0f);
    ASSERT_EQ(writeState(b, t), 0);
    Result v;
    v.parent = 4;
    v.datatype = VIS_VECTOR;
    v.qualifier = "Vel";
    v.step = 3;
    v.time = 2.0f;
    v.values = Values(2, 3, 10.0f);
    ASSERT_EQ(writeState(b, v), 0);
    ASSERT_EQ(finish(), 0);
    expectNoReport();

    // The two steps' files; the first one took its number.
    EXPECT_TRUE(access(path("c.geo000001").c_str(), R_OK) == 0);
    EXPECT_TRUE(access(path("c.geo000002").c_str(), R_OK) == 0);
    EXPECT_FALSE(access(path("c.geo").c_str(), R_OK) == 0);
    const std::string c = text("c.case");
    EXPECT_EQ(c.substr(0, c.find("VARIABLE")), "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel:              3 c.geo******\n\n");
    EXPECT_NE(c.find("time set:            3\nnumber of steps:     2\nfilename numbers:         1\n"
                     "                          2\ntime values:         5.000000e-01\n"
                     "                     2.000000e+00\n"),
              std::string::npos)
        << c;

    ASSERT_EQ(openPath(path("c.case")), 0);
    const auto values = [&](const std::string& what, int state) {
        for (const std::string& n : datasetNames())
            if (n.find(what) != std::string::npos && StateOf(n) == state)
                return readFloats(n);
        return std::vector<float>();
    };
    // The first step: the root library, with the states at 0.5 and 1.
    vis_Model* first = LoadModel(m_df);
    EXPECT_EQ(MeshOf(first).elements, MeshOf(a).elements);
    EXPECT_EQ(MeshOf(first).nodes, MeshOf(a).nodes);
    EXPECT_EQ(values("Temp_N", 1).size(), 8u);
    EXPECT_EQ(values("Temp_N", 2).size(), 8u);
    EXPECT_EQ(values("Temp_N", 3).size(), 0u);
    const int child = datasetIndex("REMESH.L:1");
    ASSERT_GE(child, 0);
    // The second step: the library of REMESH.L:1, with the state at 2.
    vdm_DataFunLibDataset(m_df, 1, child);
    ASSERT_EQ(vdm_DataFunError(m_df), 0);
    vis_Model* second = LoadModel(m_df);
    EXPECT_EQ(MeshOf(second).elements, MeshOf(b).elements);
    EXPECT_EQ(MeshOf(second).nodes, MeshOf(b).nodes);
    const std::vector<float> temp = values("Temp_N", 3), vel = values("Vel_E", 3);
    ASSERT_EQ(temp.size(), 12u);
    ASSERT_EQ(vel.size(), 6u);
    // Read-back entities by their user ids: nodes 100 + k, elements 10 + e.
    vis_Connect* bc = ConnectOf(second);
    for (int n = 1; n <= 12; ++n) {
        int id = 0;
        vis_ConnectNodeAssoc(bc, VIS_ASSOC_USERID, 1, &n, &id);
        EXPECT_FLOAT_EQ(temp[static_cast<std::size_t>(n - 1)], t.values[static_cast<std::size_t>(id - 101)][0]) << n;
    }
    for (int e = 1; e <= 2; ++e) {
        int id = 0;
        vis_ConnectElemAssoc(bc, VIS_ASSOC_USERID, 1, &e, &id);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(vel[static_cast<std::size_t>(3 * (e - 1) + k)],
                            v.values[static_cast<std::size_t>(id - 11)][static_cast<std::size_t>(k)])
                << e;
    }
    vdm_DataFunLibDataset(m_df, 3, 0);
    KitTestEndModel(first);
    KitTestEndModel(second);
    KitTestEndModel(a);
    KitTestEndModel(b);
}

// The sample whose geometry changes (blow2_bin: two geometry steps, each with its state)
// read, written step after step and read again: each step's model and the values of each of
// its results, entity by entity.
TEST_F(EnSightWriterTest, TheChangingSampleReadsBackWithEveryStep)
{
    const std::string name = std::string(QUENDOR_TESTDATA_DIR) + "/ensight/blow2_bin/blow2_bin.case";
    if (access(name.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    struct Step
    {
        vis_Model* model = nullptr;
        std::vector<std::pair<vis_State*, vis_RProp*>> states;
        std::map<std::string, std::vector<float>> values; // result name -> values
    };
    std::vector<Step> steps;
    ASSERT_EQ(openPath(name), 0);
    std::vector<int> children;
    for (const std::string& n : datasetNames())
        if (n.rfind("REMESH.L:", 0) == 0)
            children.push_back(datasetIndex(n));
    ASSERT_EQ(children.size(), 1u);
    // Every step's model, its results' values, then its states through the library manager.
    for (int k = 0; k <= static_cast<int>(children.size()); ++k) {
        vdm_DataFunLibDataset(m_df, 3, 0);
        if (k > 0)
            vdm_DataFunLibDataset(m_df, 1, children[static_cast<std::size_t>(k - 1)]);
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
        Step s;
        s.model = LoadModel(m_df);
        std::vector<std::string> results;
        for (const std::string& n : datasetNames())
            if (IsResult(n)) {
                results.push_back(n);
                s.values[n] = readFloats(n);
            }
        ASSERT_FALSE(results.empty()) << k;
        s.states = LoadStates(m_df, s.model, results);
        steps.push_back(std::move(s));
    }
    vdm_DataFunLibDataset(m_df, 3, 0);
    vdm_DataFunClose(m_df);

    ASSERT_EQ(create(path("again.case")), 0);
    for (Step& s : steps) {
        ASSERT_EQ(writeModel(s.model), 0);
        ASSERT_EQ(writeStates(s.states), 0);
    }
    ASSERT_EQ(finish(), 0);

    ASSERT_EQ(openPath(path("again.case")), 0);
    for (int k = 0; k < static_cast<int>(steps.size()); ++k) {
        SCOPED_TRACE(k);
        vdm_DataFunLibDataset(m_df, 3, 0);
        if (k > 0)
            vdm_DataFunLibDataset(m_df, 1, datasetIndex("REMESH.L:" + std::to_string(k)));
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
        const Step& s = steps[static_cast<std::size_t>(k)];
        vis_Model* back = LoadModel(m_df);
        // The same elements at the same places; the nodes are those the elements use (a node
        // of no element is not written).
        const StepMesh a = MeshOf(s.model), b = MeshOf(back);
        EXPECT_EQ(a.elements, b.elements);
        for (const auto& node : b.nodes)
            EXPECT_TRUE(a.nodes.count(node.first)) << node.first;
        // Each written result equals the original of the same state on every entity whose
        // signature is unique in the original.
        vis_Connect* oc = ConnectOf(s.model);
        vis_Connect* bc = ConnectOf(back);
        int bn = 0, be = 0;
        vis_ConnectInq(bc, &bn, &be);
        const std::map<std::string, int> onodes = Signatures(oc, true), oelems = Signatures(oc, false);
        int matched = 0, results = 0;
        for (const std::string& n : datasetNames()) {
            if (!IsResult(n))
                continue;
            ++results;
            const std::vector<float> w = readFloats(n);
            const bool node = n.find(".E") == std::string::npos;
            const int count = node ? bn : be;
            ASSERT_GT(count, 0);
            ASSERT_EQ(w.size() % static_cast<std::size_t>(count), 0u) << n;
            const std::size_t per = w.size() / static_cast<std::size_t>(count);
            bool found = false;
            int on = 0, oe = 0;
            vis_ConnectInq(oc, &on, &oe);
            for (const auto& [o, ov] : s.values) {
                if (StateOf(o) != StateOf(n) || ov.size() != per * static_cast<std::size_t>(node ? on : oe))
                    continue;
                bool equal = true;
                for (int i = 1; i <= count && equal; ++i) {
                    const auto& table = node ? onodes : oelems;
                    const auto at = table.find(Signature(bc, i, node));
                    if (at == table.end() || at->second < 0)
                        continue;
                    for (std::size_t c = 0; c < per && equal; ++c)
                        equal = w[(static_cast<std::size_t>(i) - 1) * per + c] ==
                                ov[(static_cast<std::size_t>(at->second) - 1) * per + c];
                }
                found = found || equal;
            }
            EXPECT_TRUE(found) << n;
            matched += found;
        }
        EXPECT_EQ(results, static_cast<int>(s.values.size()));
        EXPECT_EQ(matched, results);
        KitTestEndModel(back);
    }
    vdm_DataFunLibDataset(m_df, 3, 0);
    vdm_DataFunClose(m_df);
    for (Step& s : steps)
        KitTestEndModel(s.model);
}

namespace {

// The words of a C-binary file: 80-byte texts (trailing blanks cut) where `texts` says so.
std::string Text80(const std::string& bytes, std::size_t at)
{
    std::string t = bytes.substr(at, 80);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

int Int(const std::string& bytes, std::size_t at)
{
    int v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

} // namespace

// Elements of part 0 are written as part 1; a shape the name table lacks is left out.
TEST_F(EnSightWriterTest, PartZeroIsWrittenAsPartOneAndUnknownShapesAreLeftOut)
{
    std::vector<Elem> e = {{VIS_SHAPE_TET, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
                           {VIS_SHAPE_LINE, 4, {11, 12, 13, 14}, 0}}; // a cubic bar: no EnSight name
    vis_Model* model = ElemModel(14, e, nullptr, nullptr);
    ASSERT_EQ(create(path("z.case")), 0);
    ASSERT_EQ(writeModel(model), 0);
    ASSERT_EQ(finish(), 0);
    const std::string g = text("z.geo");
    // Header: 5 texts after "C Binary", six floats of extents, then the part.
    std::size_t at = 0;
    EXPECT_EQ(Text80(g, at), "C Binary");
    EXPECT_EQ(Text80(g, at += 80), "");
    EXPECT_EQ(Text80(g, at += 160), "node id given");
    EXPECT_EQ(Text80(g, at += 80), "element id given");
    EXPECT_EQ(Text80(g, at += 80), "extents");
    float extents[6];
    std::memcpy(extents, g.data() + at + 80, sizeof extents);
    EXPECT_EQ(extents[0], 1.0f); // x from 1 to 14: the extents are the whole model's
    EXPECT_EQ(extents[1], 14.0f);
    at += 80 + 24;
    EXPECT_EQ(Text80(g, at), "part");
    EXPECT_EQ(Int(g, at + 80), 1);
    EXPECT_EQ(Text80(g, at + 84), "geometry for part= 1");
    EXPECT_EQ(Text80(g, at + 164), "coordinates");
    EXPECT_EQ(Int(g, at + 244), 10);
    at += 248 + 10 * 4 + 30 * 4;
    EXPECT_EQ(Text80(g, at), "tetra10");
    EXPECT_EQ(Int(g, at + 80), 1);
    EXPECT_EQ(Int(g, at + 84), 11);
    EXPECT_EQ(g.size(), at + 88 + 10 * 4); // nothing after the tetra10 block
    KitTestEndModel(model);
}

// Two steps at the same time: the time values are the file numbers. Without any state the
// case has no VARIABLE and no TIME section.
TEST_F(EnSightWriterTest, RepeatedTimesGiveFileNumbersAsTimeValues)
{
    vis_Model* model = AllShapes();
    ASSERT_EQ(create(path("t.case")), 0);
    ASSERT_EQ(writeModel(model), 0);
    for (int s : {4, 7}) {
        Result r;
        r.step = s;
        r.time = 2.0f;
        r.values = Values(24, 1, 1.0f);
        ASSERT_EQ(writeState(model, r), 0);
    }
    ASSERT_EQ(finish(), 0);
    const std::string c = text("t.case");
    EXPECT_NE(c.find("filename numbers:         4\n                          7\n"
                     "time values:         4.000000e+00\n                     7.000000e+00\n"),
              std::string::npos)
        << c;
    EXPECT_TRUE(access(path("t.file1_000007").c_str(), R_OK) == 0);
    KitTestEndModel(model);
}

// The extension is cut from the last path component only.
TEST_F(EnSightWriterTest, ADotInAFolderNameIsNoExtension)
{
    ASSERT_EQ(mkdir(path("run.v2").c_str(), 0755), 0);
    vis_Model* model = AllShapes();
    ASSERT_EQ(create(path("run.v2/out")), 0);
    ASSERT_EQ(writeModel(model), 0);
    ASSERT_EQ(finish(), 0);
    EXPECT_TRUE(access(path("run.v2/out.geo").c_str(), R_OK) == 0);
    EXPECT_TRUE(access(path("run.v2/out.case").c_str(), R_OK) == 0);
    KitTestEndModel(model);
}

// Failures: writing without an open library, a model without mesh, no grid functions, and
// a full disk (files that are the full device) for the geometry, a variable and the case.
TEST_F(EnSightWriterTest, FailuresAndAFullDisk)
{
    vis_Model* model = AllShapes();
    vdm_DataFunWriteModel(m_df, model);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_EnSightLibWriteModel", SYS_ERROR_OPERATION, "EnSightLib not open");
    ASSERT_EQ(create(path("e.case")), 0);
    vis_Model* empty = vis_ModelBegin();
    EXPECT_EQ(writeModel(empty), SYS_ERROR_OPERATION);
    expectReport("vdm_EnSightLibWriteModel", SYS_ERROR_OPERATION, "No geometry in model");
    vis_ModelEnd(empty);
    vis_State* bare = vis_StateBegin();
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vdm_DataFunWriteState(m_df, rprop, bare);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    expectReport("vdm_EnSightLibWriteState", SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_RPropEnd(rprop);
    vis_StateEnd(bare);
    EXPECT_EQ(finish(), 0);

    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no full device";
    for (const char* full : {"f.geo", "f.file1_000001", "f.case"}) {
        SCOPED_TRACE(full);
        for (const char* name : {"f.geo", "f.file1_000001", "f.case"})
            unlink(path(name).c_str());
        ASSERT_EQ(symlink("/dev/full", path(full).c_str()), 0);
        ASSERT_EQ(create(path("f.case")), 0);
        const int geo = writeModel(model);
        Result r;
        r.values = Values(24, 1, 1.0f);
        const int var = writeState(model, r);
        const int close = finish();
        const std::string f = full;
        EXPECT_EQ(geo, f == "f.geo" ? SYS_ERROR_FILE : 0);
        EXPECT_EQ(var, f == "f.file1_000001" ? SYS_ERROR_FILE : 0);
        EXPECT_EQ(close, f == "f.case" ? SYS_ERROR_FILE : 0);
    }
    KitTestEndModel(model);
}

} // namespace en_sight_writer_test
