#pragma once
// Grid-function table: the kit's abstract view of a mesh. A table of query functions and
// one user object that every query receives first; result states, the model and element
// computations ask for entity counts, element node lists and coordinates only through
// such a table, so they work on any mesh that answers the queries (in practice a
// connectivity fills it).
//
// Calling rule: slot k is invoked as slot_k(user object, arguments...) through the slot's
// own function type below; a caller uses only slots that the filler installs (the table
// does not test for null slots, except in its own MaxElemNode and MallocElemNode).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vis_Group;

// A slot's function in its stored form; installers and callers convert to and from the
// slot's own type.
typedef void (*vis_GridFunc)();

// Slot numbers.
enum {
    VIS_GRIDFUN_NUMBER = 1,       // entities of a type
    VIS_GRIDFUN_TOPOLOGY = 2,     // shape and orders of an element
    VIS_GRIDFUN_ELEMNODE = 3,     // node indices of an element
    VIS_GRIDFUN_MAXELEMNODE = 4,  // largest node count of any element
    VIS_GRIDFUN_COORDS = 5,       // node coordinates, single precision
    VIS_GRIDFUN_NODEASSOC = 6,    // node association values
    VIS_GRIDFUN_ELEMASSOC = 7,    // element association values
    VIS_GRIDFUN_ELEMNUM = 8,      // sub-entities (nodes, edges, faces) of an element
    VIS_GRIDFUN_ELEMCON = 9,      // node indices of an element face or edge
    VIS_GRIDFUN_ELEMTOPO = 10,    // shape and orders of an element face or edge
    VIS_GRIDFUN_ELEMADJ = 11,     // elements adjacent to an element face or edge
    VIS_GRIDFUN_MAXNODEELEM = 12, // largest number of elements at any node
    VIS_GRIDFUN_NODEELEM = 13,    // elements at a node
    VIS_GRIDFUN_EXTENT = 14,      // bounding box, single precision
    VIS_GRIDFUN_ELEMCNN = 15,     // local node numbers of an element face or edge
    VIS_GRIDFUN_NODEADJ = 16,     // elements that use every node of a node list
    VIS_GRIDFUN_COORDSDV = 17,    // node coordinates, double precision
    VIS_GRIDFUN_LNGELEMNODE = 18, // total length of the element-node array
    VIS_GRIDFUN_ERROR = 19,       // error query of the user object
    VIS_GRIDFUN_NUMELEMNODE = 20, // nodes of an element
    VIS_GRIDFUN_NUMNODEELEM = 21, // elements at a node
    VIS_GRIDFUN_ELEMCORN = 22,    // corner nodes of an element or of its face or edge
    VIS_GRIDFUN_ELEMNODESTART = 23, // start of an element's nodes in the element-node array
    VIS_GRIDFUN_DIMENSION = 24,   // model dimension
    VIS_GRIDFUN_EXTENTDV = 25,    // bounding box, double precision
    VIS_GRIDFUN_ELEMENTASSOC = 26, // element face or edge association values
    VIS_GRIDFUN_NODENODE = 27,    // nodes sharing an element with a node
    VIS_GRIDFUN_NUMEIP = 28,      // integration points of an element
    VIS_GRIDFUN_LNGEIP = 29,      // total number of integration points
    VIS_GRIDFUN_EIPSTART = 30,    // start of an element's integration points
    VIS_GRIDFUN_PARTNAME = 31,    // name of a part
    VIS_GRIDFUN_NUMPART = 32,     // number of parts
    VIS_GRIDFUN_PARTIDNAME = 33,  // part id and name of the n-th named part
    VIS_GRIDFUN_MAX = 33
};

// The slots' function types (user object first).
typedef void vis_GridFunNumber(void* obj, int type, int* n);
typedef void vis_GridFunTopology(void* obj, int element, int* shape, int* maxi, int* maxj, int* maxk);
typedef void vis_GridFunElemNode(void* obj, int element, int* n, int* nodes);
typedef void vis_GridFunMaxElemNodeQuery(void* obj, int* n);
typedef void vis_GridFunCoords(void* obj, int n, const int* nodes, float* coords);
typedef void vis_GridFunAssoc(void* obj, int type, int n, const int* indices, int* values);
typedef void vis_GridFunElemNum(void* obj, int type, int element, int* n);
typedef void vis_GridFunElemCon(void* obj, int type, int element, int no, int* n, int* nodes);
typedef void vis_GridFunElemTopo(void* obj, int type, int element, int no, int* shape, int* maxi, int* maxj);
typedef void vis_GridFunElemAdj(void* obj, int type, int element, int no, int* n, int* elements);
typedef void vis_GridFunMaxNodeElem(void* obj, int* n);
typedef void vis_GridFunNodeElem(void* obj, int node, int* n, int* elements);
typedef void vis_GridFunCoordsdv(void* obj, int n, const int* nodes, double* coords);
typedef void vis_GridFunLngElemNode(void* obj, std::int64_t* length);
typedef int vis_GridFunError(void* obj);
typedef void vis_GridFunNumElemNode(void* obj, int element, int* n);
typedef void vis_GridFunNumEIP(void* obj, int element, int* n);
typedef void vis_GridFunExtent(void* obj, vis_Group* group, float* box);
typedef void vis_GridFunExtentdv(void* obj, vis_Group* group, double* box);
typedef void vis_GridFunNodeAdj(void* obj, int n, const int* nodes, int* nelem, int* elements);
typedef void vis_GridFunNumNodeElem(void* obj, int node, int* n);
typedef void vis_GridFunElemNodeStart(void* obj, int element, std::int64_t* position);
typedef void vis_GridFunDimension(void* obj, int* ndim);
typedef void vis_GridFunElemEntAssoc(void* obj, int type, int enttype, int element, int no, int* value);
typedef void vis_GridFunNodeNode(void* obj, int node, int* n, int* nodes);
typedef void vis_GridFunPartName(void* obj, int partid, char* name);
typedef void vis_GridFunNumPart(void* obj, int* n);
typedef void vis_GridFunPartIdName(void* obj, int ordinal, int* partid, char* name);

struct vis_GridFun
{
    int ierr;
    void* obj;                             // the user object, first argument of every query
    vis_GridFunc funcs[VIS_GRIDFUN_MAX + 1]; // slots 1..33; slot 0 unused
};

vis_GridFun* vis_GridFunBegin();
void vis_GridFun_Construct(vis_GridFun* gridfun);
// Clears the flag and frees the record (the table owns nothing further).
void vis_GridFunEnd(vis_GridFun* gridfun);
// Stores a function in slot type (1..33).
void vis_GridFunSet(vis_GridFun* gridfun, int type, vis_GridFunc function);
void vis_GridFunSetObj(vis_GridFun* gridfun, void* object);
// Slot 4 asked with the user object.
void vis_GridFunMaxElemNode(vis_GridFun* gridfun, int* n);
// A scratch buffer of (largest element node count) x a x b bytes through vsy_Malloc (at
// least one byte); the caller frees it with vsy_Free. Null, and a report, for a negative
// or overflowing size and when memory fails.
void vis_GridFunMallocElemNode(vis_GridFun* gridfun, int a, int b, void** buffer);

// Calling helpers for the kit's own objects (states, element data): each asks one slot
// with the user object and gives a count that is safe to size with. A slot that is not
// installed answers 0 (shape -1), and a negative count from the mesh reads 0.
// Slot 1: entities of a type.
int vis_GridFun_Number(vis_GridFun* gridfun, int type);
// Slot 8: nodes (type 1), edges (2) or faces (3) of an element.
int vis_GridFun_ElemNum(vis_GridFun* gridfun, int type, int element);
// Slot 20: nodes of an element.
int vis_GridFun_NumElemNode(vis_GridFun* gridfun, int element);
// Slot 28: integration points of an element.
int vis_GridFun_NumEIP(vis_GridFun* gridfun, int element);
// Slot 2: shape and orders of an element.
void vis_GridFun_Topology(vis_GridFun* gridfun, int element, int* shape, int* maxi, int* maxj, int* maxk);
// Node count of an element (slot 2 and the element library), or of its edge (type 2) or
// face (type 3) number no from 1 (slot 10 and the element library).
int vis_GridFun_ElemNodeCount(vis_GridFun* gridfun, int element);
int vis_GridFun_EntNodeCount(vis_GridFun* gridfun, int type, int element, int no);

// The checks of the model objects that record elements, faces or edges through a table,
// in this order: a table is attached (SYS_ERROR_NULLOBJECT "GridFun object"), the element
// lies in 1..the elements (slot 1 with type 4; SYS_ERROR_VALUE "index= %d"), the number no
// in 1..the element's edges (type 2) or faces (type 3) (slot 8) and, when maxno > 0, in
// 1..maxno (SYS_ERROR_VALUE "no= %d"). A failure is stored in *ierr and reported under
// name. CheckElemEnt gives the element's number of edges or faces, 0 after a failure; the
// others 1 when the checks pass, else 0.
int vis_GridFun_Check(vis_GridFun* gridfun, int* ierr, const char* name);
int vis_GridFun_CheckElem(vis_GridFun* gridfun, int* ierr, const char* name, int element);
int vis_GridFun_CheckElemEnt(vis_GridFun* gridfun, int* ierr, const char* name, int type, int element, int no,
                             int maxno);

// User numbers (association type 10) through the table, for writers that print them.
// With ids equal to indices (flag set) the n indices are copied (nothing when `ids` is
// `indices`). Otherwise elements are asked from slot 7 in one call for all n; nodes from
// slot 6, where a zero index (an absent node of a partial element) leaves its output entry
// as it was. A slot that is not installed is reported (SYS_ERROR_NULLOBJECT) and leaves
// the output unchanged.
void vis_GridFunElemId(vis_GridFun* gridfun, int flag, int n, const int* indices, int* ids);
void vis_GridFunNodeId(vis_GridFun* gridfun, int flag, int n, const int* indices, int* ids);
// Whether two nodes (slot 1 type 1, slot 6) or two elements (slot 1 type 4, slot 7) share
// a user number: each flag starts at 0 and becomes 1 at the first repeated number. Without
// memory for the scan the table's error is SYS_ERROR_MEMORY and the flag stays 0.
void vis_GridFunDupIds(vis_GridFun* gridfun, int* nodeflag, int* elemflag);
