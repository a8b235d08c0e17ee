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
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"

namespace {

struct Elem
{
    int shape, maxi;
    std::vector<int> nodes;
    int part;
};

// Nodes 1..n at (k, k^2 / 7, -k / 3), user ids 100 + k; elements with user ids 10 + e.
vis_Model* Model(int n, const std::vector<Elem>& elems, const char* name1 = "left", const char* name2 = "right")
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, n, static_cast<int>(elems.size()));
    for (int k = 1; k <= n; ++k) {
        const double x[3] = {double(k), k * k / 7.0, -k / 3.0};
        vis_ConnectSetCoordsdv(c, k, x);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, k, 100 + k);
    }
    int e = 0;
    for (const Elem& x : elems) {
        ++e;
        vis_ConnectSetTopology(c, e, x.shape, x.maxi, 0, 0);
        vis_ConnectSetElemNode(c, e, x.nodes.data());
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, x.part);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 10 + e);
    }
    if (name1)
        vis_ConnectSetPartName(c, 1, name1);
    if (name2)
        vis_ConnectSetPartName(c, 2, name2);
    EXPECT_EQ(vis_ConnectError(c), 0);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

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
    return Model(24, e);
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

vis_Model* Load(vdm_DataFun* df)
{
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vdm_LManLoadModel(lman, model);
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    vdm_LManEnd(lman);
    return model;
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
    vis_Model* back = Load(m_df);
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
    vis_Model* back = Load(m_df);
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
