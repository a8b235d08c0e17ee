#pragma once
// Queries the Abaqus writer's section writers share: ids, associations, nodes and objects
// by id.
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"

namespace abafwt {

enum {
    kFeature = 0,  // element association: feature type; node association: node type
    kSystem = 4,   // element system; node: displacement system
    kSpecial = 12, // element special type
    kPlanar = 25,  // two-dimensional type
    kPins = 41     // end-release flags
};

enum { kSolid = 1, kShell = 2, kMembrane = 3, kBeam = 4, kTruss = 5, kGap = 7, kSpring = 9, kRigid = 10,
       kConstraint = 11, kMass = 13, kInterface = 14 };

inline int NodeId(vis_ABAFwt* fwt, int index)
{
    int id = index;
    if (index > 0)
        vis_GridFunNodeId(fwt->gridfun, fwt->nodeflag, 1, &index, &id);
    return id;
}

inline int ElemId(vis_ABAFwt* fwt, int index)
{
    int id = index;
    if (index > 0)
        vis_GridFunElemId(fwt->gridfun, fwt->elemflag, 1, &index, &id);
    return id;
}

inline int ElemAssoc(vis_ABAFwt* fwt, int type, int element)
{
    int value = 0;
    if (fwt->connect && element >= 1 && element <= fwt->numelem)
        vis_ConnectElemAssoc(fwt->connect, type, 1, &element, &value);
    return value;
}

inline int NodeAssoc(vis_ABAFwt* fwt, int type, int node)
{
    int value = 0;
    if (fwt->connect && node >= 1 && node <= fwt->numnode)
        vis_ConnectNodeAssoc(fwt->connect, type, 1, &node, &value);
    return value;
}

inline void Coords(vis_ABAFwt* fwt, int node, double x[3])
{
    x[0] = x[1] = x[2] = 0.0;
    if (fwt->connect && node >= 1 && node <= fwt->numnode)
        vis_ConnectCoordsdv(fwt->connect, 1, &node, x);
}

inline void* Lookup(vsy_HashTable* table, int key)
{
    void* value = nullptr;
    if (table)
        vsy_HashTableLookup(table, key, &value);
    return value;
}

// The element's shape, orders and node indices (nodes sized to the largest element, at
// least 20).
struct Elem
{
    int shape = -1, maxi = 0, maxj = 0, maxk = 0, n = 0;
    std::vector<int> nodes;
};

inline int MaxElemNode(vis_ABAFwt* fwt)
{
    int maxnode = 0;
    if (fwt->connect)
        vis_ConnectMaxElemNode(fwt->connect, &maxnode);
    return maxnode < 20 ? 20 : maxnode;
}

inline void ReadElem(vis_ABAFwt* fwt, int element, Elem& e)
{
    if (e.nodes.size() < static_cast<std::size_t>(MaxElemNode(fwt)))
        e.nodes.assign(static_cast<std::size_t>(MaxElemNode(fwt)), 0);
    e.shape = -1;
    e.n = 0;
    if (!fwt->connect || element < 1 || element > fwt->numelem)
        return;
    vis_ConnectTopology(fwt->connect, element, &e.shape, &e.maxi, &e.maxj, &e.maxk);
    vis_ConnectElemNode(fwt->connect, element, &e.n, e.nodes.data());
}

// The local nodes of kit face (edge) `no` from 1 of an element; empty when it has none.
std::vector<int> EntNodes(const Elem& e, int enttype, int no);

} // namespace abafwt
