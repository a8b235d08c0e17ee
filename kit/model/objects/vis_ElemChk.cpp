/*
 * Computes, for each mesh node, the area weight that the flagged element faces give it: the sum
 * over face rule points of the node's shape function squared times the point's area element.
 * vis_ElemChkBegin allocates and constructs the check, and vis_ElemChkSetObject attaches the
 * grid-function table. vis_ElemChkFaceWeight validates its inputs, redefines and zeroes the state,
 * then walks the group's elements and their flagged faces, calling FaceWeights for each face.
 * FaceWeights reaches the mesh only through the table's function pointers, using a Scratch buffer
 * sized once per call for the largest element. Failures are recorded in ierr and reported under
 * the operation's name.
 */
#include "kit/model/objects/vis_ElemChk.h"

#include <cmath>

#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

const char* const kFaceWeight = "vis_ElemChkFaceWeight";

// Records the code in ierr and reports it; callers return right after, before touching the state.
void Fail(vis_ElemChk* check, const char* name, int code, const char* detail)
{
    check->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Scratch arrays of one face: its nodes, their coordinates, shape-function values and
// derivatives; sized by the largest element of the mesh.
struct Scratch
{
    // Face node ids as the table returns them, 1-based.
    int* nodes = nullptr;
    // Coordinates interleaved per node: x, y, z of node k at 3k to 3k+2.
    double* x = nullptr;
    double* N = nullptr;
    // Derivatives per node: d/dr at 2k and d/ds at 2k+1.
    double* D = nullptr;
    Scratch() = default;
    // Copying is disabled because the destructor frees the buffers, so a copy would free them
    // twice.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch()
    {
        vsy_Free(nodes);
        vsy_Free(x);
        vsy_Free(N);
        vsy_Free(D);
    }
    // Call once per Scratch, because the pointers are overwritten without freeing. On a partial
    // failure, it returns false and the destructor frees whatever was allocated. 3LL and 2LL keep
    // the element count from overflowing int for large n.
    bool reserve(int n)
    {
        nodes = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
        x = static_cast<double*>(vsy_MallocArray(3LL * n, sizeof(double)));
        N = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
        D = static_cast<double*>(vsy_MallocArray(2LL * n, sizeof(double)));
        return nodes && x && N && D;
    }
};

// Adds the weights of one face to the nodes' values in the state.
void FaceWeights(vis_GridFun* g, vis_State* state, int element, int face, int numnode, int room, Scratch& s)
{
    int n = 0, fshape = -1, fmaxi = 0, fmaxj = 0;
    // Entity type 3 asks for the face's nodes. The count lands in n and the ids in s.nodes.
    reinterpret_cast<vis_GridFunElemCon*>(g->funcs[VIS_GRIDFUN_ELEMCON])(g->obj, 3, element, face, &n, s.nodes);
    reinterpret_cast<vis_GridFunElemTopo*>(g->funcs[VIS_GRIDFUN_ELEMTOPO])(g->obj, 3, element, face, &fshape, &fmaxi,
                                                                            &fmaxj);
    // Faces that have no nodes, that hold more nodes than the scratch buffers, or that are not
    // two-dimensional add nothing.
    if (n < 1 || n > room || vis_ShapeDimension(fshape) != 2)
        return;
    // Any node id outside 1..numnode rejects the whole face before anything is added.
    for (int k = 0; k < n; ++k)
        if (s.nodes[k] < 1 || s.nodes[k] > numnode)
            return;
    // A face order of 0 is taken as 2, so the rule is asked for order 1. For example, fmaxi 0
    // gives maxi 2 and maxi - 1 = 1.
    const int maxi = fmaxi == 0 ? 2 : fmaxi;
    // The nodal rule of the face's order; a polygon has one point per side.
    int npoints = 0;
    if (fshape == VIS_SHAPE_POLYGON)
        npoints = maxi - 1;
    else
        vis_GaussNum2D(2, maxi - 1, fshape, &npoints);
    if (npoints < 1)
        return;
    reinterpret_cast<vis_GridFunCoordsdv*>(g->funcs[VIS_GRIDFUN_COORDSDV])(g->obj, n, s.nodes, s.x);
    for (int p = 0; p < npoints; ++p) {
        double rs[2], factors[2];
        // rs receives the point's face coordinates and factors its two weights. A failed lookup
        // stops the face, but points already added stay in the state.
        if (!vis_Gauss2D(2, fshape, p, npoints, rs, factors))
            return;
        // The shape-function count must match the face's node count. Otherwise the rest of the
        // face is dropped, as above.
        if (vis_ShapeFun2Ddv(0, fshape, fmaxi, fmaxj, rs, s.N, s.D) != n)
            return;
        // t1 and t2 are the face tangents dx/dr and dx/ds at the point, summed over the face
        // nodes.
        double t1[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < 3; ++c) {
                t1[c] += s.D[2 * k] * s.x[3 * k + c];
                t2[c] += s.D[2 * k + 1] * s.x[3 * k + c];
            }
        // The cross product of the tangents; its length is the area scale of the face mapping at
        // this point.
        const double cx = t1[1] * t2[2] - t1[2] * t2[1], cy = t1[2] * t2[0] - t1[0] * t2[2],
                     cz = t1[0] * t2[1] - t1[1] * t2[0];
        const double area = std::sqrt(cx * cx + cy * cy + cz * cz) * factors[0] * factors[1];
        // Read, add, write: a node shared by several faces or elements accumulates each
        // contribution.
        for (int k = 0; k < n; ++k) {
            double w = 0;
            vis_StateDatadv(state, 1, &s.nodes[k], &w);
            w += s.N[k] * s.N[k] * area;
            vis_StateSetDatadv(state, s.nodes[k], &w);
        }
    }
}

} // namespace

// Returns null when allocation fails; Construct reports that case.
vis_ElemChk* vis_ElemChkBegin()
{
    auto* check = static_cast<vis_ElemChk*>(vsy_Malloc(sizeof(vis_ElemChk)));
    vis_ElemChk_Construct(check);
    return check;
}

void vis_ElemChk_Construct(vis_ElemChk* check)
{
    if (!check) {
        vsy_ErrorReport("ElemChk", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    check->ierr = SYS_ERROR_NONE;
    check->gridfun = nullptr;
}

void vis_ElemChkEnd(vis_ElemChk* check) { vsy_FreeObject(check); }

// Any other object type sets the error and leaves the previous attachment in place. A null object
// of the right type is stored, which detaches the table.
void vis_ElemChkSetObject(vis_ElemChk* check, int objecttype, void* object)
{
    if (objecttype != VIS_OBJ_GRIDFUN) {
        check->ierr = SYS_ERROR_OBJECTTYPE;
        vsy_ErrorReportf("vis_ElemChkSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    check->gridfun = static_cast<vis_GridFun*>(object);
}

void vis_ElemChkFaceWeight(vis_ElemChk* check, vis_Group* group, vis_State* state)
{
    vis_GridFun* g = check->gridfun;
    if (!g) {
        Fail(check, kFaceWeight, SYS_ERROR_NULLOBJECT, "GridFun object");
        return;
    }
    // Entity type 4 gives the element count that the group is checked against.
    const int numelem = vis_GridFun_Number(g, 4);
    int err = 0;
    // A nonzero return is a failure; err carries the group check's code.
    if (vis_GroupCheck(group, numelem, 4, 3, &err)) {
        Fail(check, kFaceWeight, err, "Group object");
        return;
    }
    if (!state) {
        Fail(check, kFaceWeight, SYS_ERROR_NULLOBJECT, "State object");
        return;
    }
    // room is the largest element node count, which also bounds a face's nodes. At least one slot
    // is allocated so that reserve never asks for zero.
    int room = 0;
    vis_GridFunMaxElemNode(g, &room);
    Scratch s;
    if (!s.reserve(room > 0 ? room : 1)) {
        Fail(check, kFaceWeight, SYS_ERROR_MEMORY, "Malloc face");
        return;
    }
    const int numnode = vis_GridFun_Number(g, 1);
    // The state is defined before any face is visited and every node is zeroed, so a repeated call
    // does not add onto earlier weights.
    vis_StateDef(state, numnode, 1, 0, VIS_SCALAR);
    const double zero = 0;
    for (int node = 1; node <= numnode; ++node)
        vis_StateSetDatadv(state, node, &zero);
    // When any of the three face queries is missing, the loop body never runs and every node stays
    // 0 with no error.
    const bool queries = g->funcs[VIS_GRIDFUN_ELEMCON] && g->funcs[VIS_GRIDFUN_ELEMTOPO] && g->funcs[VIS_GRIDFUN_COORDSDV];
    int cursor = 0, element = 0, value = 0;
    // vis_Group_Next advances the cursor and returns the next element; an element of 0 or less
    // ends the walk.
    for (vis_Group_Next(group, &cursor, &element, &value); queries && element > 0;
         vis_Group_Next(group, &cursor, &element, &value)) {
        int shape = -1, maxi = 0, maxj = 0, maxk = 0;
        vis_GridFun_Topology(g, element, &shape, &maxi, &maxj, &maxk);
        // Points and lines, and blank elements whose shape stays -1, have no faces to integrate.
        if (vis_ShapeDimension(shape) < 2)
            continue;
        int flagged = 0, highest = 0;
        // highest is the largest flagged face index; the loop stops at it or at the element's face
        // count, whichever is smaller.
        vis_GroupNumEntFlag(group, element, &flagged, &highest);
        const int faces = vis_GridFun_ElemNum(g, 3, element);
        for (int face = 1; face <= highest && face <= faces; ++face)
            if (vis_GroupEntFlag(group, element, face))
                FaceWeights(g, state, element, face, numnode, room, s);
    }
}
