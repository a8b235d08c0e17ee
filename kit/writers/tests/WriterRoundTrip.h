#pragma once
// What the round-trip tests of the format writers share: small models of every shape, the
// library manager's model of an open library, and signatures that find an entity of a model
// read back in the model that was written (an element by its part, shape and node
// coordinates, a node by its coordinates), whatever order the format gave them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"

namespace writertest {

struct Elem
{
    int shape, maxi;
    std::vector<int> nodes;
    int part;
};

// Nodes 1..n at (k, k^2 / 7, -k / 3), user ids 100 + k; elements with user ids 10 + e; parts
// 1 and 2 named when names are given.
inline vis_Model* ElemModel(int n, const std::vector<Elem>& elems, const char* name1 = "left",
                            const char* name2 = "right")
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

inline vis_Connect* ConnectOf(vis_Model* model)
{
    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    return static_cast<vis_Connect*>(object);
}

// The model of the library open in the interface object.
inline vis_Model* LoadModel(vdm_DataFun* df)
{
    vdm_LMan* lman = vdm_LManBegin();
    vis_Model* model = vis_ModelBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vdm_LManLoadModel(lman, model);
    EXPECT_EQ(vsy_ObjectError(lman), 0);
    vdm_LManEnd(lman);
    return model;
}

// The states of the named result datasets of the library open in the interface object, as
// the library manager loads them on the model's grid functions, each with its result
// property (the caller ends both).
inline std::vector<std::pair<vis_State*, vis_RProp*>> LoadStates(vdm_DataFun* df, vis_Model* model,
                                                                 const std::vector<std::string>& results)
{
    std::vector<std::pair<vis_State*, vis_RProp*>> states;
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vdm_LMan* lman = vdm_LManBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    for (const std::string& n : results) {
        vis_State* state = vis_StateBegin();
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
        vis_RProp* rprop = vis_RPropBegin();
        vis_RPropSetDatasetName(rprop, n.c_str());
        vdm_LManLoadState(lman, state, rprop);
        EXPECT_EQ(vsy_ObjectError(lman), 0) << n;
        states.emplace_back(state, rprop);
    }
    vdm_LManEnd(lman);
    return states;
}

// An element's signature: part, shape, order and its nodes' coordinates in its node order; with
// `sorted` part, shape and the set of its nodes' coordinates (polygons and polyhedra rebuilt
// from faces may start elsewhere); a node's: its coordinates.
inline std::string Signature(vis_Connect* c, int e, bool node, bool sorted = false)
{
    char f[64];
    const auto at = [&](int n) {
        float x[3];
        vis_ConnectCoords(c, 1, &n, x);
        std::snprintf(f, sizeof f, "(%.9g %.9g %.9g)", x[0], x[1], x[2]);
        return std::string(f);
    };
    if (node)
        return at(e);
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, part = 0, n = 0;
    vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
    vis_ConnectElemAssoc(c, VIS_ASSOC_PART, 1, &e, &part);
    std::snprintf(f, sizeof f, "%d %d %d:", part, shape, sorted ? 0 : maxi == 2 ? 0 : maxi);
    std::string s = f;
    int* nodes = nullptr;
    vis_ConnectElemNodePtr(c, e, &n, &nodes);
    std::vector<std::string> points;
    for (int k = 0; k < n; ++k)
        points.push_back(at(nodes[k]));
    if (sorted) {
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
    }
    for (const std::string& p : points)
        s += p;
    return s;
}

// Entities by signature (-1 for a signature several entities share).
inline std::map<std::string, int> Signatures(vis_Connect* c, bool node, bool sorted = false)
{
    int nn = 0, ne = 0;
    vis_ConnectInq(c, &nn, &ne);
    std::map<std::string, int> m;
    for (int i = 1; i <= (node ? nn : ne); ++i) {
        auto [at, fresh] = m.emplace(Signature(c, i, node, sorted), i);
        if (!fresh)
            at->second = -1;
    }
    return m;
}

} // namespace writertest
