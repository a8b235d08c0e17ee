#pragma once
// What result states (kit/model/state/vis_State.h) compute from other states and from the mesh:
// maps between entity types, transformation between coordinate systems, and sums.
//
// Map (vis_StateMap): fills a node state from an element or element-node state, or an
// element or element-node state from a node, element or element-node state, through the
// grid functions of the element states (the target's when it is an element state, else
// the source's). The source is read as its value queries deliver it (its derived quantity
// and section selection); the target's values per point must match that count. The map's
// settings are the target's parameters:
//   VIS_STATE_MAPMETHOD (7), elements onto nodes: 1 mean weighted by node count / element
//     measure (an element of zero or negative measure weighs 1), 8 mean, 9 minimum,
//     10 maximum, 11 value of smallest magnitude, 12 value of largest magnitude,
//     14 range (maximum - minimum). A node counts each element once, however often it
//     appears in the element's node list; nodes no element reaches keep their values and
//     status, the others get status 1.
//   VIS_STATE_REDUCE (6), onto elements: the reduction of the element's node values
//     (8..12 as above per component, 13 the value at the element centre).
//   VIS_STATE_MAPSKIPUNSET (17): skip source elements (onto elements: target elements
//     with a source node or element) whose status is 0.
//   VIS_STATE_MAPSKIPZERO (3), onto nodes: skip source elements whose values are all 0.
// A group (over elements, may be null) restricts the source elements (node target) or the
// target elements. An element-node or element source with every section selected gives
// its first section to nodes; onto elements, a source with sections and every section
// selected hands its section counts (and an element source its layer codes and lists) to
// the target first. Integration-point values are not mapped (SYS_ERROR_OPERATION "Map
// from integration points not available").
//
// Transform (vis_StateTransform): converts the stored Vector, Tensor, GeneralTensor and
// SixDof values of all entities (or those flagged in group, with status 1) between the
// global system (0) and the state's local systems (vis_StateSetSystem): 1 coordinate
// systems by id (the id translation 2110, else association 4 "csysid" of the entity, or
// of the element's nodes when the system type is the node's), 2 rotation angles in
// degrees per point from the state 2091, 3 element systems (association 14 "cmatflag"
// picks association 13 "cmatid" or 4 "csysid"). A system id > 0 names a coordinate
// system of the hash table 2100, evaluated at the node, at the mean of the element's
// nodes, or at each element node; id -6 or -7 takes direction cosines (nine per point)
// from the state 2090; -18 or -19 with a rotation-angle state its angles; other negative
// ids name element-geometry systems of the element library (vis_DirCosSpecial, Line,
// Elem, ElemCode by the shape's dimension), at each node's natural point for element-node
// states and at the element's centre otherwise; the codes that take system data read it
// from the element data under key 28 (system 1) or 29 (system 3) of the hash table 2540
// (SYS_ERROR_NULLOBJECT "HashTable of ElemDat object", "ElemDat object"). Edge and face
// states take the systems of their elements. A direction-cosine matrix R holds the
// local axes as rows: towards the global system v' = R^T v and T' = R^T T R, towards the
// local system v' = R v and T' = R T R^T; engineering shears are halved before and
// doubled after. Double-precision states are transformed in double precision. A complex
// state must hold real and imaginary parts (mode 5); both are transformed.
//
// Sums (vis_StateSumdv, vis_StateSum): per delivered component, the sum over every point
// value set that vis_StateDatadv delivers for all (or the flagged) entities; sums holds
// derived nvals x multiplicity numbers (vis_StateSum: the first derived nvals, single
// precision). Without storage nothing is written.
//
// Failures report under the operation's name and set the target's (the state's) flag; a
// group that does not fit reports "Group object" with the group's error code.
struct vis_Group;
struct vis_State;

void vis_StateMap(vis_State* target, vis_State* source, vis_Group* group);
void vis_StateTransform(vis_State* state, int system, vis_Group* group);
void vis_StateSumdv(vis_State* state, vis_Group* group, double* sums);
void vis_StateSum(vis_State* state, vis_Group* group, float* sums);
