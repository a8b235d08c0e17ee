// The constraint and load cases of a read deck, assembled at the end of the open once the
// model is complete: the GRID cards' permanent constraints join every SPC set, SPCADD and
// MPCADD combine sets, the load records of every load set become a load case (loads that
// Nastran states geometrically, directions between grids, pressures on faces, rotations,
// evaluated against the node coordinates), and LOAD combines load cases. Each case gets its
// datasets.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/nastran/bulk/vdm_NASFilCards.h"
#include "kit/formats/nastran/vdm_NASFilBuild.h"
#include "kit/formats/nastran/vdm_NASFilFace.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

const char* const kName = "vdm_NASFil_AssembleCases";

// Kit load types.
enum { kForce = 1, kMoment = 2, kHeatFlux = 3, kTemperature = 4 };           // concentrated
enum { kTraction = 1, kPressure = 2, kFaceHeatFlux = 5, kDistMoment = 7 };  // distributed
enum { kHeatGeneration = 2 };                                                // element
enum { kEdge = 2, kFace = 3 };
enum { kFixed = 1 };

const double kTwoPi = 6.283185307179586;

int Fail(vdm_NASFil* fil, int code, const char* detail)
{
    return vdm_NASFil_Fail(fil, kName, code, detail);
}

// A case that ran out of memory fails the open; anything else a case refused it has
// reported itself, and the other loads and constraints stand.
int CaseFailed(vdm_NASFil* fil, void* object, const char* detail)
{
    const int code = vsy_ObjectError(object);
    return code == SYS_ERROR_MEMORY ? Fail(fil, code, detail) : 0;
}

// What the cases may still take: a few cards can make case upon case of the whole model
// (TEMPD sets all nodes, LOAD, SPCADD and MPCADD copy whole sets, the GRID constraints join
// every SPC set), so that a small deck could make work and memory without bound. The budget
// is a multiple of what the deck holds, which no deck that an analysis runs comes near.
struct Budget
{
    std::int64_t left = 0;
};

bool Spend(vdm_NASFil* fil, Budget* budget, std::int64_t cost)
{
    if (cost <= budget->left) {
        budget->left -= cost;
        return true;
    }
    budget->left = 0;
    Fail(fil, SYS_ERROR_OVERFLOW, "Loads and constraints beyond any the model can hold");
    return false;
}

// The loads a case holds (loaded nodes, faces, edges and elements).
std::int64_t LoadCount(vis_LCase* lc)
{
    std::int64_t total = 1;
    int count = 0;
    for (int type = 1; type <= 6; ++type) {
        vis_LCaseConcNum(lc, type, &count);
        total += count;
    }
    std::int64_t values = 0;
    for (int side = 2; side <= 3; ++side)
        for (int type = 1; type <= 10; ++type) {
            vis_LCaseDistNum(lc, side, type, &count, &values);
            total += count;
        }
    for (int type = 1; type <= 2; ++type) {
        vis_LCaseElemNum(lc, type, &count, &values);
        total += count;
    }
    return total;
}

std::int64_t ConstraintCount(vis_RCase* rc)
{
    int nodes = 0, nvalue = 0, nmaster = 0, elements = 0;
    vis_RCaseSPCNum(rc, &nodes, &nvalue, &nmaster);
    vis_RCaseElemCNum(rc, &elements, &nvalue);
    return 1 + static_cast<std::int64_t>(nodes) + elements;
}

// ---------------------------------------------------------------- model access

int NodeIndex(vdm_NASFil* fil, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(fil->nodeids, id, &index);
    return index;
}

int ElemIndex(vdm_NASFil* fil, int id)
{
    int index = 0;
    if (id > 0)
        vis_IdTranIndex(fil->elemids, id, &index);
    return index;
}

// The element of a boundary element's id (CHBDYE, CHBDYG, CHBDYP).
int BoundaryIndex(vdm_NASFil* fil, int id)
{
    int k = 0, index = 0;
    if (id > 0)
        vis_IdTranIndex(fil->bndids, id, &k);
    if (k > 0)
        vis_IdTranGetEnt(fil->bndids, k, &index);
    return index;
}

void Coords(vdm_NASFil* fil, int node, double x[3])
{
    vis_ConnectCoordsdv(fil->connect, 1, &node, x);
}

vis_CoordSys* System(vdm_NASFil* fil, int cid)
{
    void* found = nullptr;
    if (cid != 0)
        vsy_HashTableLookup(fil->coordsys, cid, &found);
    return static_cast<vis_CoordSys*>(found);
}

// A vector given in system cid (0 the global one) in global components: turned by the
// system's axes at the point (a cylindrical or spherical system's axes depend on where
// they are taken; a null point takes them at its origin). A system the deck does not
// define leaves the vector as it is.
void Rotate(vdm_NASFil* fil, int cid, const double* point, double v[3])
{
    vis_CoordSys* cs = System(fil, cid);
    if (!cs)
        return;
    double m[9];
    if (point) {
        vis_CoordSysGlobalToLocal(cs, point, m);
    } else {
        double origin[3];
        vis_CoordSysGetOriginVectorsdv(cs, origin, m);
    }
    double g[3];
    for (int i = 0; i < 3; ++i)
        g[i] = v[0] * m[i] + v[1] * m[3 + i] + v[2] * m[6 + i];
    std::memcpy(v, g, sizeof g);
}

void Cross(const double a[3], const double b[3], double c[3])
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

void Difference(const double a[3], const double b[3], double c[3])
{
    for (int k = 0; k < 3; ++k)
        c[k] = a[k] - b[k];
}

// The unit vector (the zero vector stays zero).
void Normalise(double v[3])
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0)
        for (int k = 0; k < 3; ++k)
            v[k] /= length;
}

// The element's topology and node list (indices); false when it is not in the model.
struct Element
{
    int index = 0;
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    int count = 0;
    int* nodes = nullptr;
};

bool GetElement(vdm_NASFil* fil, int index, Element* e)
{
    if (index < 1 || index > fil->numelems)
        return false;
    e->index = index;
    vis_ConnectTopology(fil->connect, index, &e->shape, &e->maxi, &e->maxj, &e->maxk);
    vis_ConnectElemNodePtr(fil->connect, index, &e->count, &e->nodes);
    return e->nodes != nullptr && e->count > 0;
}

// ---------------------------------------------------------------- load records

// FORCE1, FORCE2, MOMENT1, MOMENT2: the unit direction from the grids, times the magnitude.
void DirectedLoad(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r, int type, bool fromCross)
{
    const int node = NodeIndex(fil, r.grid);
    if (node == 0)
        return;
    const int count = fromCross ? 4 : 2;
    double x[4][3];
    for (int k = 0; k < count; ++k) {
        const int g = NodeIndex(fil, r.g[k]);
        if (g == 0)
            return;
        Coords(fil, g, x[k]);
    }
    double v[3];
    Difference(x[1], x[0], v);
    if (fromCross) {
        double w[3], u[3];
        Difference(x[3], x[2], w);
        Cross(v, w, u);
        std::memcpy(v, u, sizeof v);
    }
    Normalise(v);
    for (double& c : v)
        c *= r.v[0];
    vis_LCaseAddConcdv(lc, node, type, v);
}

// PLOAD: the pressure on the triangle or quadrilateral of grids as forces at its grids.
void GridPressure(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r)
{
    const int n = r.g[3] != 0 ? 4 : 3;
    int nodes[4];
    double x[4][3];
    for (int k = 0; k < n; ++k) {
        nodes[k] = NodeIndex(fil, r.g[k]);
        if (nodes[k] == 0)
            return;
        Coords(fil, nodes[k], x[k]);
    }
    static const int kTri[1][3] = {{0, 1, 2}};
    static const int kQuad[4][3] = {{0, 1, 2}, {2, 3, 0}, {1, 2, 3}, {3, 0, 1}};
    const int(*tris)[3] = n == 3 ? kTri : kQuad;
    const int numtris = n == 3 ? 1 : 4;
    const double weight = n == 3 ? 1.0 : 0.5;
    double force[4][3] = {};
    for (int t = 0; t < numtris; ++t) {
        const int a = tris[t][0], b = tris[t][1], c = tris[t][2];
        double ab[3], ac[3], normal[3];
        Difference(x[b], x[a], ab);
        Difference(x[c], x[a], ac);
        Cross(ab, ac, normal);
        for (int node : {a, b, c})
            for (int k = 0; k < 3; ++k)
                force[node][k] += normal[k] * r.p[0] / 6.0;
    }
    for (int k = 0; k < n; ++k) {
        double f[3];
        for (int c = 0; c < 3; ++c)
            f[c] = force[k][c] * weight;
        vis_LCaseAddConcdv(lc, nodes[k], kForce, f);
    }
}

// PLOAD1: a force or moment component along edge 1 of a line element, P1 at its first end and
// P2 at its second.
void LineLoad(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r)
{
    const int code = r.cid;
    if (code < 1 || code > 6)
        return;
    const int e = ElemIndex(fil, r.eid);
    if (e == 0)
        return;
    const int component = (code - 1) % 3;
    double values[3 * VDM_NASFIL_SIDE_NODES] = {};
    values[component] = r.p[1];
    values[3 + component] = r.p[3];
    vis_LCaseAddDistCorndv(lc, kEdge, e, 1, code <= 3 ? kTraction : kDistMoment, values);
}

// PLOAD4: the face of the element that holds the record's grids (the only face of a
// shell), pressures at its corners, spread to its mid-side nodes; with a direction a
// traction along it.
void FacePressure(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r)
{
    Element e;
    if (!GetElement(fil, ElemIndex(fil, r.eid), &e))
        return;
    const int faces = vis_GridFun_ElemNum(fil->gridfun, kFace, e.index);
    if (faces < 1)
        return;
    int face = 1;
    if (faces > 1) {
        face = 0;
        vdm_NASFil_FindFaceEdge(NodeIndex(fil, r.grid), NodeIndex(fil, r.g3), VDM_NASFIL_SIDE_FACE, e.shape, e.maxi,
                                e.maxj, e.maxk, e.nodes, &face);
        if (face < 1 || face > faces)
            return;
    }
    double direction[3] = {r.v[0], r.v[1], r.v[2]};
    if (direction[0] != 0.0 || direction[1] != 0.0 || direction[2] != 0.0) {
        Rotate(fil, r.cid, nullptr, direction);
        Normalise(direction);
        // Room for every node of a side, whatever corners the face's shape reads.
        double values[3 * VDM_NASFIL_SIDE_NODES] = {};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k)
                values[3 * i + k] = direction[k] * r.p[i];
        vis_LCaseAddDistCorndv(lc, kFace, e.index, face, kTraction, values);
        return;
    }
    // A shell's pressure acts against its normal, a solid face's into the element.
    const double sign = faces == 1 ? -1.0 : 1.0;
    double values[VDM_NASFIL_SIDE_NODES] = {};
    for (int i = 0; i < 4; ++i)
        values[i] = sign * r.p[i];
    vis_LCaseAddDistCorndv(lc, kFace, e.index, face, kPressure, values);
}

// PLOADX1: the pressure along the edge of an axisymmetric element between GA and GB, PA at
// GA and PB at GB, a middle node their mean.
void EdgePressure(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r)
{
    Element e;
    if (!GetElement(fil, ElemIndex(fil, r.eid), &e))
        return;
    const int a = NodeIndex(fil, r.grid), b = NodeIndex(fil, r.g3);
    int edge = 0;
    vdm_NASFil_FindFaceEdge(a, b, VDM_NASFIL_SIDE_EDGE, e.shape, e.maxi, e.maxj, e.maxk, e.nodes, &edge);
    int edges = 0;
    vis_ShapeNumEdge(e.shape, e.count, &edges);
    if (edge < 1 || edge > edges)
        return;
    int pair[2] = {0, 0};
    vis_ShapeEdgeCorn(e.shape, e.maxi, e.maxj, e.maxk, edge - 1, pair);
    const bool forward = pair[0] >= 0 && pair[0] < e.count && e.nodes[pair[0]] == a;
    double values[VDM_NASFIL_SIDE_NODES] = {};
    values[0] = forward ? r.p[0] : r.p[1];
    values[1] = forward ? r.p[1] : r.p[0];
    vis_LCaseAddDistCorndv(lc, kEdge, e.index, edge, kPressure, values);
}

// QBDY1, QBDY2, QBDY3: a heat flux on the boundary element: its edge in a plane model or
// when it is a band of a line (a quadrilateral), else its face.
void BoundaryFlux(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r)
{
    Element e;
    if (!GetElement(fil, BoundaryIndex(fil, r.eid), &e))
        return;
    const int side = fil->dimension == 2 || e.shape == VIS_SHAPE_QUAD ? kEdge : kFace;
    if (vis_GridFun_ElemNum(fil->gridfun, side, e.index) < 1)
        return;
    if (r.type == VDM_NASFIL_QBDY2) {
        double values[VDM_NASFIL_SIDE_NODES] = {};
        for (int k = 0; k < 8; ++k)
            values[k] = r.p[k];
        if (vis_GridFun_EntNodeCount(fil->gridfun, side, e.index, 1) <= VDM_NASFIL_SIDE_NODES)
            vis_LCaseAddDistdv(lc, side, e.index, 1, kFaceHeatFlux, values);
        return;
    }
    const double q = r.p[0];
    vis_LCaseAddDistCentdv(lc, side, e.index, 1, kFaceHeatFlux, &q);
}

// QVOL: heat generation in the element, the same at every node.
void VolumeHeat(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r, double* buffer)
{
    Element e;
    if (!GetElement(fil, ElemIndex(fil, r.eid), &e) || e.count > VIS_LCASE_MAXELEMNODE)
        return;
    for (int k = 0; k < e.count; ++k)
        buffer[k] = r.p[0];
    vis_LCaseAddElemdv(lc, e.index, kHeatGeneration, buffer);
}

void Apply(vdm_NASFil* fil, vis_LCase* lc, const vdm_NASFilLoad& r, double* buffer)
{
    switch (r.type) {
    case VDM_NASFIL_FORCE:
    case VDM_NASFIL_MOMENT: {
        const int node = NodeIndex(fil, r.grid);
        if (node == 0)
            return;
        double x[3], v[3] = {r.v[0], r.v[1], r.v[2]};
        Coords(fil, node, x);
        Rotate(fil, r.cid, x, v);
        vis_LCaseAddConcdv(lc, node, r.type == VDM_NASFIL_FORCE ? kForce : kMoment, v);
        return;
    }
    case VDM_NASFIL_FORCE1:
    case VDM_NASFIL_MOMENT1:
        DirectedLoad(fil, lc, r, r.type == VDM_NASFIL_FORCE1 ? kForce : kMoment, false);
        return;
    case VDM_NASFIL_FORCE2:
    case VDM_NASFIL_MOMENT2:
        DirectedLoad(fil, lc, r, r.type == VDM_NASFIL_FORCE2 ? kForce : kMoment, true);
        return;
    case VDM_NASFIL_GRAV:
    case VDM_NASFIL_RFORCE: {
        double translation[3], centre[3], omega[3], alpha[3];
        vis_LCaseAcceldv(lc, translation, centre, omega, alpha);
        double v[3] = {r.v[0], r.v[1], r.v[2]};
        Rotate(fil, r.cid, nullptr, v);
        if (r.type == VDM_NASFIL_GRAV) {
            std::memcpy(translation, v, sizeof v);
        } else {
            const int node = NodeIndex(fil, r.grid);
            centre[0] = centre[1] = centre[2] = 0.0;
            if (node != 0)
                Coords(fil, node, centre);
            for (int k = 0; k < 3; ++k) {
                omega[k] = r.p[0] * kTwoPi * v[k];
                alpha[k] = r.p[1] * kTwoPi * v[k];
            }
        }
        vis_LCaseSetAcceldv(lc, translation, centre, omega, alpha);
        return;
    }
    case VDM_NASFIL_PLOAD:
        GridPressure(fil, lc, r);
        return;
    case VDM_NASFIL_PLOAD1:
        LineLoad(fil, lc, r);
        return;
    case VDM_NASFIL_PLOAD2: {
        const int e = ElemIndex(fil, r.eid);
        if (e == 0 || vis_GridFun_ElemNum(fil->gridfun, kFace, e) < 1)
            return;
        const double p = r.p[0];
        vis_LCaseAddDistCentdv(lc, kFace, e, 1, kPressure, &p);
        return;
    }
    case VDM_NASFIL_PLOAD4:
        FacePressure(fil, lc, r);
        return;
    case VDM_NASFIL_PLOADX1:
        EdgePressure(fil, lc, r);
        return;
    case VDM_NASFIL_TEMPD: {
        const double t = r.p[0];
        for (int node = 1; node <= fil->numnodes; ++node)
            vis_LCaseSetConcdv(lc, node, kTemperature, &t);
        return;
    }
    case VDM_NASFIL_TEMP: {
        const int node = NodeIndex(fil, r.grid);
        const double t = r.p[0];
        if (node != 0)
            vis_LCaseSetConcdv(lc, node, kTemperature, &t);
        return;
    }
    case VDM_NASFIL_QBDY1:
    case VDM_NASFIL_QBDY2:
    case VDM_NASFIL_QBDY3:
        BoundaryFlux(fil, lc, r);
        return;
    case VDM_NASFIL_QVOL:
        VolumeHeat(fil, lc, r, buffer);
        return;
    case VDM_NASFIL_SLOAD: {
        const int node = NodeIndex(fil, r.grid);
        const double f = r.v[0];
        if (node != 0)
            vis_LCaseAddConcdv(lc, node, kHeatFlux, &f);
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------- the steps

// Every SPC set gets the GRID cards' permanent constraints.
int PermanentConstraints(vdm_NASFil* fil, Budget* budget)
{
    if (!fil->pscase)
        return 0;
    for (int node = 1; node <= fil->numnodes; ++node) {
        int code = 0;
        vis_ConnectNodeAssoc(fil->connect, VDM_NASFIL_ASSOC_SPCFLAGS, 1, &node, &code);
        if (code == 0)
            continue;
        int id = 0;
        vis_IdTranGetId(fil->nodeids, node, &id);
        vdm_NASFil_AddSPC(fil->nodeids, fil->analysisclass, id, code, kFixed, 0.0, fil->pscase);
        vis_ConnectSetNodeAssoc(fil->connect, VDM_NASFIL_ASSOC_SPCFLAGS, node, 0);
    }
    if (const int code = CaseFailed(fil, fil->pscase, "GRID constraints"))
        return code;
    const std::int64_t size = ConstraintCount(fil->pscase);
    vsy_HashTableInitIter(fil->spcsets);
    int key = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(fil->spcsets, &key, &object); object;
         vsy_HashTableNextIter(fil->spcsets, &key, &object)) {
        if (!Spend(fil, budget, size))
            return fil->ierr;
        vis_RCaseAdd(static_cast<vis_RCase*>(object), fil->pscase);
        if (const int code = CaseFailed(fil, object, "SPC set"))
            return code;
    }
    return 0;
}

vdm_NASFilCombination* CombinationAt(vdm_NASFil* fil, int index)
{
    void* object = nullptr;
    vsy_ListGet(fil->combinations, index, &object);
    return static_cast<vdm_NASFilCombination*>(object);
}

int Combinations(vdm_NASFil* fil)
{
    int last = -1;
    vsy_ListMaxIndex(fil->combinations, &last);
    return last + 1;
}

int SpcAdd(vdm_NASFil* fil, Budget* budget)
{
    for (int i = 0, n = Combinations(fil); i < n && fil->numspcadd > 0; ++i) {
        const vdm_NASFilCombination* c = CombinationAt(fil, i);
        if (!c || c->kind != VDM_NASFIL_SPCADD || c->count < 1 || c->kinds[0] != 1)
            continue;
        vis_RCase* target = nullptr;
        vdm_HashGetRCase(fil->spcsets, c->ints[0], &target);
        if (!target)
            return Fail(fil, SYS_ERROR_MEMORY, "SPC set");
        for (int k = 1; k < c->count && c->kinds[k] == 1; ++k) {
            void* other = nullptr;
            vsy_HashTableLookup(fil->spcsets, c->ints[k], &other);
            if (!other || other == target)
                continue;
            if (!Spend(fil, budget, ConstraintCount(static_cast<vis_RCase*>(other))))
                return fil->ierr;
            vis_RCaseAdd(target, static_cast<vis_RCase*>(other));
        }
        if (const int code = CaseFailed(fil, target, "SPCADD"))
            return code;
    }
    vsy_HashTableInitIterOrder(fil->spcsets);
    int key = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(fil->spcsets, &key, &object); object;
         vsy_HashTableNextIter(fil->spcsets, &key, &object))
        vdm_LibraryDefRCase(fil->library, fil->spcsets, key, fil->numnodes);
    return 0;
}

int MpcAdd(vdm_NASFil* fil, Budget* budget)
{
    for (int i = 0, n = Combinations(fil); i < n && fil->nummpcadd > 0; ++i) {
        const vdm_NASFilCombination* c = CombinationAt(fil, i);
        if (!c || c->kind != VDM_NASFIL_MPCADD || c->count < 1 || c->kinds[0] != 1)
            continue;
        vis_MCase* combined = vis_MCaseBegin();
        if (!combined)
            return Fail(fil, SYS_ERROR_MEMORY, "MPCADD");
        for (int k = 1; k < c->count && c->kinds[k] == 1; ++k) {
            void* other = nullptr;
            vsy_HashTableLookup(fil->mpcsets, c->ints[k], &other);
            if (!other)
                continue;
            int equations = 0, terms = 0, nrhs = 0;
            vis_MCaseMax(static_cast<vis_MCase*>(other), &equations, &terms, &nrhs);
            if (!Spend(fil, budget, 1 + static_cast<std::int64_t>(equations) * (terms > 0 ? terms : 1))) {
                vis_MCaseEnd(combined);
                return fil->ierr;
            }
            vis_MCaseAdd(combined, static_cast<vis_MCase*>(other));
        }
        void* old = nullptr;
        vsy_HashTableLookup(fil->mpcsets, c->ints[0], &old);
        const int failed = CaseFailed(fil, combined, "MPCADD");
        if (!failed)
            vsy_HashTableInsert(fil->mpcsets, c->ints[0], combined);
        if (failed || vsy_ObjectError(fil->mpcsets)) {
            if (!failed && old)
                vsy_HashTableInsert(fil->mpcsets, c->ints[0], old);
            vis_MCaseEnd(combined);
            return failed ? failed : Fail(fil, SYS_ERROR_MEMORY, "MPCADD");
        }
        if (old)
            vis_MCaseEnd(static_cast<vis_MCase*>(old));
    }
    vsy_HashTableInitIterOrder(fil->mpcsets);
    int key = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(fil->mpcsets, &key, &object); object;
         vsy_HashTableNextIter(fil->mpcsets, &key, &object))
        vdm_LibraryDefMCase(fil->library, fil->mpcsets, key);
    return 0;
}

// The load case of every load set from its records, in record order; the records are freed.
int Loads(vdm_NASFil* fil, Budget* budget)
{
    int sets = 0;
    vsy_HashTableCount(fil->loadrecords, &sets);
    if (sets == 0)
        return 0;
    double* buffer = static_cast<double*>(vsy_MallocArray(VIS_LCASE_MAXELEMNODE, sizeof(double)));
    if (!buffer)
        return Fail(fil, SYS_ERROR_MEMORY, "Load case");
    int failed = 0;
    vsy_HashTableInitIterOrder(fil->loadrecords);
    int sid = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(fil->loadrecords, &sid, &object); object && !failed;
         vsy_HashTableNextIter(fil->loadrecords, &sid, &object)) {
        vis_LCase* lc = nullptr;
        vdm_HashGetLCase(fil->loadsets, fil->gridfun, sid, &lc);
        if (!lc) {
            failed = Fail(fil, SYS_ERROR_MEMORY, "Load case");
            break;
        }
        auto* list = static_cast<vsy_Concat*>(object);
        // The last TEMPD of the set sets every node: the temperatures before it (TEMPD and
        // TEMP alike) would all be replaced, and are passed over.
        std::int64_t lastTempd = -1, position = 0;
        int bytes = 0;
        void* data = nullptr;
        vsy_ConcatInitIter(list);
        for (vsy_ConcatNextIter(list, &bytes, &data); data; vsy_ConcatNextIter(list, &bytes, &data), ++position) {
            int type = -1;
            if (bytes == static_cast<int>(sizeof(vdm_NASFilLoad)))
                std::memcpy(&type, data, sizeof type);
            if (type == VDM_NASFIL_TEMPD)
                lastTempd = position;
        }
        position = 0;
        vsy_ConcatInitIter(list);
        for (vsy_ConcatNextIter(list, &bytes, &data); data && !failed;
             vsy_ConcatNextIter(list, &bytes, &data), ++position) {
            vdm_NASFilLoad r;
            if (bytes != static_cast<int>(sizeof r))
                continue;
            std::memcpy(&r, data, sizeof r);
            const bool temperature = r.type == VDM_NASFIL_TEMPD || r.type == VDM_NASFIL_TEMP;
            if (temperature && position < lastTempd)
                continue;
            if (!Spend(fil, budget, r.type == VDM_NASFIL_TEMPD ? 1 + static_cast<std::int64_t>(fil->numnodes) : 1))
                failed = fil->ierr;
            else
                Apply(fil, lc, r, buffer);
        }
        if (failed)
            break;
        failed = CaseFailed(fil, lc, "Load case");
    }
    vsy_Free(buffer);
    vsy_HashTableForEach(fil->loadrecords, [](void* o) { vsy_ConcatEnd(static_cast<vsy_Concat*>(o)); });
    vsy_HashTableClear(fil->loadrecords);
    return failed;
}

// A factor of a combination: a real, or an integer read as the number it names.
bool Factor(const vdm_NASFilCombination* c, int k, double* value)
{
    if (k >= c->count)
        return false;
    if (c->kinds[k] == 4)
        *value = c->reals[k];
    else if (c->kinds[k] == 1)
        *value = c->ints[k];
    else
        return false;
    return true;
}

int LoadCombinations(vdm_NASFil* fil, Budget* budget)
{
    for (int i = 0, n = Combinations(fil); i < n && fil->numloadcomb > 0; ++i) {
        const vdm_NASFilCombination* c = CombinationAt(fil, i);
        double scale = 0.0;
        if (!c || c->kind != VDM_NASFIL_LOAD || c->count < 3 || c->kinds[0] != 1 || !Factor(c, 1, &scale))
            continue;
        vis_LCase* target = nullptr;
        vdm_HashGetLCase(fil->loadsets, fil->gridfun, c->ints[0], &target);
        if (!target)
            return Fail(fil, SYS_ERROR_MEMORY, "LOAD");
        double factor = 0.0;
        for (int k = 2; k + 1 < c->count && Factor(c, k, &factor) && c->kinds[k + 1] == 1; k += 2) {
            void* found = nullptr;
            vsy_HashTableLookup(fil->loadsets, c->ints[k + 1], &found);
            auto* other = static_cast<vis_LCase*>(found);
            if (!other)
                continue;
            if (!Spend(fil, budget, LoadCount(other)))
                return fil->ierr;
            const double total = factor * scale;
            if (other != target) {
                vis_LCaseSetParamd(target, 1, total);
                vis_LCaseAdd(target, other);
            } else {
                // A set that names itself ends with the factor times its own loads: they are
                // there once already. Its accelerations are replaced, not added, by the sum.
                double t[3], centre[3], omega[3], alpha[3];
                int accel = 0;
                vis_LCaseAccelFlag(target, &accel);
                vis_LCaseAcceldv(target, t, centre, omega, alpha);
                vis_LCaseSetParamd(target, 1, total - 1.0);
                vis_LCaseAdd(target, other);
                if (accel) {
                    for (int d = 0; d < 3; ++d) {
                        t[d] *= total;
                        omega[d] *= total;
                        alpha[d] *= total;
                    }
                    vis_LCaseSetAcceldv(target, t, centre, omega, alpha);
                }
            }
            vis_LCaseSetParamd(target, 1, 1.0);
        }
        if (const int code = CaseFailed(fil, target, "LOAD"))
            return code;
    }
    return 0;
}

} // namespace

int vdm_NASFil_AssembleCases(vdm_NASFil* fil)
{
    // The budget: 64 entries for every node, element, load record and combination field.
    std::int64_t held = static_cast<std::int64_t>(fil->numnodes) + fil->numelems;
    vsy_HashTableInitIter(fil->loadrecords);
    int key = 0;
    void* object = nullptr;
    for (vsy_HashTableNextIter(fil->loadrecords, &key, &object); object;
         vsy_HashTableNextIter(fil->loadrecords, &key, &object)) {
        auto* list = static_cast<vsy_Concat*>(object);
        int bytes = 0;
        void* data = nullptr;
        vsy_ConcatInitIter(list);
        for (vsy_ConcatNextIter(list, &bytes, &data); data; vsy_ConcatNextIter(list, &bytes, &data))
            ++held;
    }
    for (int i = 0, n = Combinations(fil); i < n; ++i)
        if (const vdm_NASFilCombination* c = CombinationAt(fil, i))
            held += c->count;
    Budget budget;
    budget.left = 64 * held + (1 << 20);

    if (const int code = PermanentConstraints(fil, &budget))
        return code;
    if (const int code = SpcAdd(fil, &budget))
        return code;
    if (const int code = MpcAdd(fil, &budget))
        return code;
    if (const int code = Loads(fil, &budget))
        return code;
    if (const int code = LoadCombinations(fil, &budget))
        return code;
    vsy_HashTableInitIterOrder(fil->loadsets);
    for (vsy_HashTableNextIter(fil->loadsets, &key, &object); object;
         vsy_HashTableNextIter(fil->loadsets, &key, &object))
        vdm_LibraryDefLCase(fil->library, fil->loadsets, key, 6, fil->numnodes, fil->numelems);
    if (const int code = vsy_ObjectError(fil->library))
        return Fail(fil, code, "Datasets");
    return 0;
}
