#pragma once
// Small kit models for the writers' tests.
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"

namespace writertest {

// One unit hexahedron of feature 1 and property 1: nodes 1..8 (user ids 1..8, x fastest
// on the bottom face, then the top), element user id 7.
inline vis_Model* OneHexModel()
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 8, 1);
    const double x[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int n = 1; n <= 8; ++n) {
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
        vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, n);
    }
    const int nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 2, 0, 0);
    vis_ConnectSetElemNode(c, 1, nodes);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, 1, 1);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, 1, 1);
    vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, 1, 7);
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

} // namespace writertest
