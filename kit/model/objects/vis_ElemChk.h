#pragma once
// Element checks: quantities computed over the elements of a mesh, for checks and for the
// distribution of loads. The mesh is reached only through an attached grid-function table
// (object 2070; slots 1, 2, 4, 9, 10 and 17 are asked), the elements and faces to work on
// through a group, and results go into a result state.
//
// Face weights (vis_ElemChkFaceWeight): every node receives the area weight that the
// selected element faces give it, the integral over each face of the square of the node's
// face shape function, by the nodal surface rule of the face's order (points at the face
// nodes; a unit square gives each corner 1/4, a 6-node triangle its corners 0). A deck
// reader spreads loads and couplings over element-based surfaces with them.
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.

struct vis_GridFun;
struct vis_Group;
struct vis_State;

struct vis_ElemChk
{
    int ierr;
    vis_GridFun* gridfun; // attached, not owned
};

vis_ElemChk* vis_ElemChkBegin();
void vis_ElemChk_Construct(vis_ElemChk* check);
void vis_ElemChkEnd(vis_ElemChk* check);
// 2070: the grid-function table (null detaches).
void vis_ElemChkSetObject(vis_ElemChk* check, int objecttype, void* object);
// group: the element faces to integrate (parent type 4, child type 3, over the elements of
// the mesh); state: defined anew as one scalar per node, every node 0 plus the weights of
// the flagged faces that hold it. Points, lines and blank elements are skipped, as are
// faces that the element does not have or whose nodes lie outside the mesh. Failures, in
// this order, leave the state untouched: no table (SYS_ERROR_NULLOBJECT "GridFun object"),
// a missing group or one of other types or size ("Group object" with the group check's
// code), no state (SYS_ERROR_NULLOBJECT "State object"), memory (SYS_ERROR_MEMORY).
void vis_ElemChkFaceWeight(vis_ElemChk* check, vis_Group* group, vis_State* state);
