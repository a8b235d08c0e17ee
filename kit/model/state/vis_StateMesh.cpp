/*
 * Wraps the grid-function queries that element walks need, checking results before callers trust
 * them. Each helper looks up a slot in the function table and either calls through it or reports
 * false. Coordinate and association readers zero their output on failure, so callers can keep
 * going on defaults.
 */
#include "kit/model/state/vis_StateMesh.h"

#include "kit/model/connect/vis_GridFun.h"

int vis_State_MaxElemNode(vis_GridFun* gridfun, int nelem)
{
    int most = 0;
    if (gridfun->funcs[VIS_GRIDFUN_MAXELEMNODE]) {
        vis_GridFunMaxElemNode(gridfun, &most);
    } else {
        for (int e = 1; e <= nelem; ++e) {
            const int n = vis_GridFun_NumElemNode(gridfun, e);
            most = n > most ? n : most;
        }
    }
    // The floor of 1 keeps buffers sized from this count non-empty when the table reports zero or
    // no element has nodes.
    return most > 1 ? most : 1;
}

bool vis_State_ElemNodes(vis_GridFun* gridfun, int id, int room, int nnodes, int* n, int* nodes)
{
    *n = 0;
    auto* query = reinterpret_cast<vis_GridFunElemNode*>(gridfun->funcs[VIS_GRIDFUN_ELEMNODE]);
    // Checking the reported count first keeps the query from writing past room entries; its
    // returned count is checked again below.
    if (!query || vis_GridFun_NumElemNode(gridfun, id) > room)
        return false;
    int count = 0;
    query(gridfun->obj, id, &count, nodes);
    if (count < 0 || count > room)
        return false;
    for (int k = 0; k < count; ++k)
        if (nodes[k] < 1 || nodes[k] > nnodes)
            return false;
    *n = count;
    return true;
}

bool vis_State_Coordsdv(vis_GridFun* gridfun, int n, const int* nodes, double* coords)
{
    if (auto* dv = reinterpret_cast<vis_GridFunCoordsdv*>(gridfun->funcs[VIS_GRIDFUN_COORDSDV])) {
        dv(gridfun->obj, n, nodes, coords);
        return true;
    }
    auto* fv = reinterpret_cast<vis_GridFunCoords*>(gridfun->funcs[VIS_GRIDFUN_COORDS]);
    if (!fv) {
        for (int k = 0; k < 3 * n; ++k)
            coords[k] = 0;
        return false;
    }
    // In chunks through a float buffer of our own.
    float chunk[3 * 64];
    for (int first = 0; first < n; first += 64) {
        // Example: n = 150 reads 64, 64, then 22 nodes, each chunk copied into coords from offset
        // 3*first.
        const int m = n - first < 64 ? n - first : 64;
        fv(gridfun->obj, m, nodes + first, chunk);
        for (int k = 0; k < 3 * m; ++k)
            coords[3 * first + k] = chunk[k];
    }
    return true;
}

bool vis_State_Assoc(vis_GridFun* gridfun, int slot, int type, int n, const int* indices, int* values)
{
    auto* query = reinterpret_cast<vis_GridFunAssoc*>(gridfun->funcs[slot]);
    if (!query) {
        for (int k = 0; k < n; ++k)
            values[k] = 0;
        return false;
    }
    query(gridfun->obj, type, n, indices, values);
    return true;
}
