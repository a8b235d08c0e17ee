// The node, element, coordinate-system, connector and constraint builders of the Nastran
// libraries (vdm_NASFilBuild.h).
#include "kit/formats/nastran/vdm_NASFilBuild.h"

#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/vdm_NASFilElemTable.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

// Slot passed to vis_CoordSysSetObject so that each system carries the table it is stored in.
enum { kTableObject = 1020 };
// Three points or nodes: origin, a point on z, a point in the x-z plane.
enum { kNastranPoints = 2 };
// Component number given to the SPC in place of DOFs 1 to 6 when the analysis class is 2.
enum { kTemperature = 7 };

// The system stored under the id, or a new one stored there; null (nothing stored) when it
// cannot be made or kept.
vis_CoordSys* System(vsy_HashTable* table, int id)
{
    void* found = nullptr;
    vsy_HashTableLookup(table, id, &found);
    if (found)
        return static_cast<vis_CoordSys*>(found);
    vis_CoordSys* cs = vis_CoordSysBegin();
    // If the table refuses the new system, the system is ended so that nothing is left unowned,
    // and null is returned.
    if (cs && !vis_ObjectTableAdd(table, id, cs)) {
        vis_CoordSysEnd(cs);
        cs = nullptr;
    }
    return cs;
}

// The system of the id (re)defined with the type; its code afterwards.
template <typename Define> int DefineSystem(vsy_HashTable* table, int id, int type, Define define)
{
    // An existing system is reused and redefined: the type is set first, then the caller's points,
    // then the id and owning table. The system's error state becomes the result.
    vis_CoordSys* cs = System(table, id);
    if (!cs)
        return SYS_ERROR_MEMORY;
    vis_CoordSysDef(cs, type);
    define(cs);
    vis_CoordSysSetId(cs, id);
    vis_CoordSysSetObject(cs, kTableObject, table);
    return vsy_ObjectError(cs);
}

} // namespace

void vdm_NASFil_AddNode(vis_Connect* connect, int index, int type, int id, int cp, const double* x, int cd, int ps,
                        int seid)
{
    const double origin[3] = {0.0, 0.0, 0.0};
    // Scalar points, and nodes given without coordinates, are placed at the origin.
    vis_ConnectSetCoordsdv(connect, index, type == VDM_NASFIL_SCALARPOINT || !x ? origin : x);
    vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_CLASS, index, type);
    // Ids and flags are stored only when positive; cd is kept when it is 0 or greater, and seid
    // whenever it is nonzero, including negative values.
    if (id > 0)
        vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_USERID, index, id);
    if (cp > 0)
        vis_ConnectSetNodeAssoc(connect, VDM_NASFIL_ASSOC_CREFID, index, cp);
    if (cd >= 0)
        vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_CSYS, index, cd);
    if (ps > 0)
        vis_ConnectSetNodeAssoc(connect, VDM_NASFIL_ASSOC_SPCFLAGS, index, ps);
    if (seid != 0)
        vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_PART, index, seid);
}

// Turns a grounded spring or mass with one missing node into a one-node point. For example, nodes
// {0, 7} become nodes[0]=7 with maxi 1, nodes {7, 0} keep node 7, and nodes {7, 8} are left
// unchanged.
void vdm_NASFil_GroundScalar(int code, int* shape, int* maxi, int* nodes)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    if (!row || *maxi == 1)
        return;
    const int s = row->special;
    const bool grounded = (row->kind == VDM_NASFIL_KIND_SPRING && (s == 0 || s == 1 || s == 3 || s == 4)) ||
                          (row->kind == VDM_NASFIL_KIND_MASS && s == 0);
    if (!grounded)
        return;
    if (nodes[0] <= 0)
        nodes[0] = nodes[1];
    else if (nodes[1] > 0)
        return;
    *shape = VIS_SHAPE_POINT;
    *maxi = 1;
}

void vdm_NASFil_DefElem(vis_Connect* connect, int index, int code, int id, int mid, int pid, int shape, int maxi,
                        int maxj, int maxk, int* nodes)
{
    const vdm_NASFilElemRow* row = vdm_NASFil_ElemRow(code);
    if (!row)
        return;
    vdm_NASFil_GroundScalar(code, &shape, &maxi, nodes);
    // A 3 by 3 solid lattice with no centre node (index 4 is 0) is reordered into 8 serendipity
    // nodes: corners 0, 2, 8, 6, then midsides 1, 5, 7, 3, with maxj cleared.
    if (row->kind == VDM_NASFIL_KIND_SOLID && maxi == 3 && maxj == 3 && nodes[4] == 0) {
        // The 3 by 3 lattice without its centre: corners, then the midsides.
        static const int kLattice[8] = {0, 2, 8, 6, 1, 5, 7, 3};
        int serendipity[8];
        for (int k = 0; k < 8; ++k)
            serendipity[k] = nodes[kLattice[k]];
        std::memcpy(nodes, serendipity, sizeof serendipity);
        maxj = 0;
    }
    // Quadratic solids and shells pass through vis_ShapeDropMidside with their node count; it may
    // update maxi, maxj and nodes before the topology is set.
    if ((row->kind == VDM_NASFIL_KIND_SOLID || row->kind == VDM_NASFIL_KIND_SHELL) && maxi == 3) {
        int n = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &n);
        vis_ShapeDropMidside(shape, &n, &maxi, &maxj, nodes);
    }
    vis_ConnectSetTopology(connect, index, shape, maxi, maxj, maxk);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_USERID, index, id);
    if (mid != 0)
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_MATERIAL, index, mid);
    if (pid != 0)
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PROPERTY, index, pid);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_CODE, index, code);
    // The card name's characters as two ints, in memory order.
    char name[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // Up to 8 card characters are copied, blank-padded; the two ints hold these bytes in memory
    // order, so their values depend on host byte order.
    std::memcpy(name, row->card, std::strlen(row->card) < 8 ? std::strlen(row->card) : 8);
    int words[2];
    std::memcpy(words, name, sizeof words);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_NAMEA, index, words[0]);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_NAMEB, index, words[1]);
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CLASS, index, row->kind);
    if (row->special != 0)
        vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_SPECIAL, index, row->special);
    if (row->csys != 0)
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CSYS, index, row->csys);
    // The part association is set to pid even when pid is 0.
    vis_ConnectSetElemAssoc(connect, VIS_ASSOC_PART, index, pid);
    vis_ConnectSetElemNode(connect, index, nodes);
}

int vdm_NASFil_DefCORD1(vsy_HashTable* table, int id, int type, int g1, int g2, int g3)
{
    return DefineSystem(table, id, type,
                        [&](vis_CoordSys* cs) { vis_CoordSysSetNodes(cs, kNastranPoints, g1, g2, g3); });
}

int vdm_NASFil_DefCORD2(vsy_HashTable* table, int id, int type, const double a[3], const double b[3],
                        const double c[3], int rid)
{
    // The three points are packed into 9 doubles; rid names the system they are given in.
    const double points[9] = {a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]};
    return DefineSystem(table, id, type,
                        [&](vis_CoordSys* cs) { vis_CoordSysSetCoordsdv(cs, kNastranPoints, points, rid); });
}

int vdm_NASFil_DefCoordSysMatrix(vsy_HashTable* table, int id, int type, const double origin[3],
                                 const double cosines[9])
{
    return DefineSystem(table, id, type,
                        [&](vis_CoordSys* cs) { vis_CoordSysSetOriginVectorsdv(cs, origin, cosines); });
}

void vdm_NASFil_SetWeld(vis_Connect* connect, int index, int shapeA, int maxiA, int shapeB, int maxiB, int nodeA,
                        int nodeB)
{
    int topo = 0;
    // Each end's topology is packed with maxj and maxk at zero; an end node is stored only when it
    // is nonzero.
    vis_ShapeTopoPack(shapeA, maxiA, 0, 0, &topo);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_ENDATOPO, index, topo);
    vis_ShapeTopoPack(shapeB, maxiB, 0, 0, &topo);
    vis_ConnectSetElemAssoc(connect, VDM_NASFIL_ASSOC_ENDBTOPO, index, topo);
    if (nodeA != 0)
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_ENDACONN, index, nodeA);
    if (nodeB != 0)
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_ENDBCONN, index, nodeB);
}

void vdm_NASFil_AddSPC(vis_IdTran* nodeids, int analysisclass, int nodeid, int component, int kind, double value,
                       vis_RCase* rcase)
{
    int node = 0;
    // An id not found in nodeids gives index 0, and the constraint is then ignored.
    vis_IdTranIndex(nodeids, nodeid, &node);
    if (node == 0)
        return;
    int flags[6];
    vdm_UtilDofDigits(component, flags);
    // Component 0 constrains all six DOFs.
    if (component == 0)
        for (int& f : flags)
            f = 1;
    // Classes 0 and 1 set each flagged DOF from 1 to 6. Class 2 sets only the temperature
    // component, and only when digit 1 is present. Any other class sets nothing.
    if (analysisclass == 0 || analysisclass == 1) {
        for (int k = 1; k <= 6; ++k)
            if (flags[k - 1])
                vis_RCaseSetSPCdv(rcase, node, k, kind, &value, 0);
    } else if (analysisclass == 2 && flags[0]) {
        vis_RCaseSetSPCdv(rcase, node, kTemperature, kind, &value, 0);
    }
}
