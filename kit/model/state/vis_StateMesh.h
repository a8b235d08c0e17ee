#pragma once
// Mesh queries of the state operations that walk elements (map, transform): element node
// lists and node coordinates through a grid-function table (kit/model/connect/vis_GridFun.h),
// with the checks the walks rely on. Internal to kit/model/state.

struct vis_GridFun;

// Room for the node list of any element: slot 4 when installed, else the largest slot 20
// count of elements 1..nelem; at least 1.
int vis_State_MaxElemNode(vis_GridFun* gridfun, int nelem);
// Nodes of element id (slot 3) into nodes (room entries). False when slot 3 is missing or
// the list is longer than room or holds a node outside 1..nnodes (n is then 0).
bool vis_State_ElemNodes(vis_GridFun* gridfun, int id, int room, int nnodes, int* n, int* nodes);
// Coordinates of n nodes, three doubles each: slot 17, else slot 5 widened; false (and
// zeros) when neither is installed.
bool vis_State_Coordsdv(vis_GridFun* gridfun, int n, const int* nodes, double* coords);
// Association values of type `type` of n nodes (slot 6) or elements (slot 7); false (and
// zeros) when the slot is missing.
bool vis_State_Assoc(vis_GridFun* gridfun, int slot, int type, int n, const int* indices, int* values);
