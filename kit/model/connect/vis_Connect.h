#pragma once
// Connectivity: the kit's finite-element mesh. Node coordinates, element topologies and
// node lists; per-node, per-element and per-face/edge association values (user ids, part,
// material and property ids, flags); part names and structured-part sizes; stored face
// normals and edge tangents; user-id lookups; and the node-to-element adjacency (the
// kernel) with the neighbour and element-entity queries built on it. Format libraries
// build one while they read a model; the library manager and the reader bridge read it.
//
// Numbering: nodes and elements are indices from 1; faces, edges and nodes of an element
// are numbered from 1 within it. Shapes and orders are those of kit/elements/shapes/vis_Shape.h;
// a blank element has shape -1 and no nodes.
//
// Polygons (shape 8) and polyhedra (shape 9) carry free node lists: a polygon is one
// closed loop (1 2 3 4 1), a polyhedron a sequence of closed loops, its faces. Their
// topology holds maxi = list length, maxj = distinct edges, maxk = faces, derived when the
// list is set (vis_Connect_Poly).
//
// Storage. Element node lists live in pages of 65,536 consecutive elements, each one int
// array, so that appending never moves earlier pages. Coordinates live in one block that
// doubles up to 65,536 nodes, then in further blocks of 65,536 nodes; nodes that are all
// zero cost nothing until the first non-zero node arrives. The per-element arrays for
// orders and integration points exist only once a non-zero value needs them.
//
// Forwarding: with a grid-function table attached (vis_ConnectSetObject 2070), every query
// whose slot the table fills is answered by the table (its user object first, the query's
// arguments after it). vis_ConnectGridFun fills a table from this connectivity.
//
// Bounds kept for bad input: a new node or element index may lie at most 1,048,576 beyond
// the larger of the declared and the defined number (VIS_CONNECT_MAXGAP); an element lists at
// most VIS_CONNECT_MAXNODES nodes, a polygon or polyhedron at most 32,767 (the face starts
// of polyhedra are 16-bit).
//
// Errors, allocation and object conventions: kit/system/vsy_Error.h. Setting operations set
// the flag before reporting; the queries that say so report argument errors without it.
#include <cstdint>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/model/connect/vis_Assoc.h"
#include "kit/model/connect/vis_CHash.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"

enum {
    VIS_CONNECT_NUMASSOC = 45,     // association types 0..44
    VIS_CONNECT_PAGESHIFT = 16,    // elements per node-list page: 65,536
    VIS_CONNECT_MAXGAP = 1 << 20,  // how far beyond the declared/defined number an index may lie
    VIS_CONNECT_MAXNODES = 1 << 24, // nodes of one element
    VIS_CONNECT_MAXPOLYNODES = 32767 // list length of one polygon or polyhedron
};

// Association types (the same numbers for nodes, elements and element faces/edges).
enum {
    VIS_ASSOC_CLASS = 0,     // node: has coordinates; element: class from the shape
    VIS_ASSOC_MATERIAL = 1,
    VIS_ASSOC_PROPERTY = 2,
    VIS_ASSOC_PART = 3,
    VIS_ASSOC_CSYS = 4,
    VIS_ASSOC_USERID = 10,
    VIS_ASSOC_ENDACONN = 28,
    VIS_ASSOC_ENDBCONN = 29,
    VIS_ASSOC_ORIENTNODE = 30
};

// Parameters (vis_ConnectSetParami).
enum {
    VIS_CONNECT_REDEFINE = 22,  // 1: a topology may replace the stored one
    VIS_CONNECT_FACEMATCH = 27, // 1: face neighbours must have a face of exactly those corners
    VIS_CONNECT_PARAM34 = 34
};

// Operations of vis_ConnectNodeIdTran.
enum { VIS_CONNECT_SPANNODES = 52, VIS_CONNECT_NODEIDS = 54 };

struct vis_State;
struct vis_ConnectVecStore;

struct vis_Connect
{
    int ierr;
    int ipre;     // coordinate precision: 2 single, 4 double
    int storage;  // 0: static storage
    int numelem;  // elements defined: the highest index given a topology
    int numface;  // 0
    int numedge;  // 0
    int numnode;  // nodes defined
    int maxelemnode;
    int maxnodeelem; // set by the kernel
    int coordcap;    // node slots in the coordinate blocks
    int elemcap;     // per-element arrays hold slots 0..elemcap
    int declnode;    // numbers given to vis_ConnectDef
    int declelem;
    int ndim;        // 0 not set, else 1..3
    vis_GridFun* gridfun; // attached, not owned
    vis_State* state;     // attached node-coordinate state, not owned
    vis_ConnectVecStore* normals;  // face normals
    vis_ConnectVecStore* tangents; // edge tangents
    int npart;
    vsy_HashTable* partnames; // part id -> 81-character name
    vsy_IntVec* partids;      // ordinal 1..npart -> part id
    int npartijk;
    vsy_HashTable* partijk;   // part id -> three ints
    vsy_IntVec* partijkids;
    vis_Assoc* nodeassoc[VIS_CONNECT_NUMASSOC];
    vis_Assoc* elemassoc[VIS_CONNECT_NUMASSOC];
    vis_CHash* edgeassoc[VIS_CONNECT_NUMASSOC];
    vis_CHash* faceassoc[VIS_CONNECT_NUMASSOC];
    // Kernel: node -> elements (absent until built).
    int kernnode;                  // the node count it was built for, 0 when absent
    int* nodeelemcount;            // 1..kernnode
    std::int64_t* nodeelemstart;   // 1..kernnode + 1
    int* nodeelem;                 // each node's elements ascending
    short* polyface;               // loop starts of polyhedra, then the list length
    std::int64_t* polyfacestart;   // per element, 1..numelem + 1
    int redefine;                  // parameter 22
    // Per-element arrays, slots 1..elemcap.
    signed char* shape;
    int* maxi;
    int* maxj;
    short* maxk;
    int* nnode;
    int* offset; // node-list offset within the page (one more slot than the others)
    int* neip;
    // Element node pages.
    int** pages;
    int* pagecap;
    int* pageused;
    std::int64_t* pagestart; // npages + 1 running totals
    int npages;
    std::int64_t totalloc;
    std::int64_t totused;
    // Coordinate blocks (only the ones of the precision in force).
    float** coords;
    double** coordd;
    int nblocks;
    int blockshift;
    int blocksize;
    // Integration points.
    std::int64_t eiptotal;
    std::int64_t* eipstart; // built on demand, 1..numelem + 1
    int eipbuilt;
    // User-id lookups, built on demand.
    vis_IdTran* nodeidtran;
    vis_IdTran* elemidtran;
    int nodeidcount; // the node (element) count the lookup was built for
    int elemidcount;
    // Scratch node lists.
    int* scratch1;
    int* scratch2;
    int scratchcap;
    int* scratchlist;
    int scratchlistcap;
    int facematch; // parameter 27
    int param34;
    int lasttopo[4]; // the topology last counted (shape -2: none) ...
    int lastcount;   // ... and its node count
};

// ---------------------------------------------------------------- creation and definition
vis_Connect* vis_ConnectBegin();
void vis_Connect_Construct(vis_Connect* c);
void vis_Connect_Destruct(vis_Connect* c);
void vis_ConnectEnd(vis_Connect* c);
int vis_ConnectError(vis_Connect* c);
// Discards everything defined and declares the numbers of nodes and elements.
void vis_ConnectDef(vis_Connect* c, int numnode, int numelem);
// Precision 2 or 4; discards everything (call it first).
void vis_ConnectPre(vis_Connect* c, int ipre);
// Room for elements 1..numelem in the per-element tables before they are set one by one,
// for a library that knows the count (checked against its file) before it sets them: the
// tables are then sized once instead of grown a tenth at a time. Defines nothing.
void vis_ConnectReserveElems(vis_Connect* c, int numelem);
void vis_ConnectSetDimension(vis_Connect* c, int ndim);
void vis_ConnectSetParami(vis_Connect* c, int type, int value);
// 2070 a grid-function table (null detaches). A node-coordinate state (2090) is refused
// until result states exist in the kit.
void vis_ConnectSetObject(vis_Connect* c, int objecttype, void* object);

// ---------------------------------------------------------------- nodes
void vis_ConnectSetCoords(vis_Connect* c, int id, const float x[3]);
void vis_ConnectSetCoordsdv(vis_Connect* c, int id, const double x[3]);
// All n nodes at once, before any coordinate; the array's precision must be the one in force.
void vis_ConnectSetCoordsArray(vis_Connect* c, int n, const float* x);
void vis_ConnectSetCoordsArraydv(vis_Connect* c, int n, const double* x);
void vis_ConnectCoords(vis_Connect* c, int nix, const int* ix, float* x);
void vis_ConnectCoordsdv(vis_Connect* c, int nix, const int* ix, double* x);
void vis_ConnectCoordsArray(vis_Connect* c, float* x);
void vis_ConnectCoordsArraydv(vis_Connect* c, double* x);
// Bounding box (min x, y, z, max x, y, z) of the nodes with coordinates (and in the group).
void vis_ConnectExtent(vis_Connect* c, vis_Group* group, float box[6]);
void vis_ConnectExtentdv(vis_Connect* c, vis_Group* group, double box[6]);
void vis_ConnectInq(vis_Connect* c, int* numnode, int* numelem);
void vis_ConnectNumber(vis_Connect* c, int enttype, int* n);
void vis_ConnectDimension(vis_Connect* c, int* ndim);

// ---------------------------------------------------------------- elements
void vis_ConnectSetTopology(vis_Connect* c, int index, int shape, int maxi, int maxj, int maxk);
void vis_ConnectTopology(vis_Connect* c, int index, int* shape, int* maxi, int* maxj, int* maxk);
void vis_ConnectSetElemNode(vis_Connect* c, int index, const int* nodes);
void vis_ConnectElemNode(vis_Connect* c, int index, int* n, int* nodes);
// A pointer into the node-list page, valid until the connectivity changes.
void vis_ConnectElemNodePtr(vis_Connect* c, int index, int* n, int** nodes);
// 0-based position of the element's first node in all lists concatenated.
void vis_ConnectIndElemNode(vis_Connect* c, int index, int* position);
void vis_ConnectIndElemNodeLng(vis_Connect* c, int index, std::int64_t* position);
void vis_ConnectNumElemNode(vis_Connect* c, int index, int* n);
void vis_ConnectNumElemNodeArray(vis_Connect* c, int* n);
void vis_ConnectElemNodeArray(vis_Connect* c, int* nodes);
void vis_ConnectLngElemNode(vis_Connect* c, std::int64_t* length);
void vis_ConnectMaxElemNode(vis_Connect* c, int* n);
void vis_ConnectShapeArray(vis_Connect* c, int* shapes);
void vis_ConnectMIJKArray(vis_Connect* c, int* mijk);
// Buffers of a x (largest node count per element, resp. largest element count per node)
// x b bytes; vis_ConnectFree releases them.
void vis_ConnectMallocElemNode(vis_Connect* c, int a, int b, void** buffer);
void vis_ConnectMallocNodeElem(vis_Connect* c, int a, int b, void** buffer);
void vis_ConnectFree(vis_Connect* c, void* buffer);

// ---------------------------------------------------------------- integration points
void vis_ConnectSetNumEIP(vis_Connect* c, int index, int n);
void vis_ConnectNumEIP(vis_Connect* c, int index, int* n);
// Built on first call and kept: later count changes are not reflected.
void vis_ConnectLngEIP(vis_Connect* c, std::int64_t* total);
void vis_ConnectIndEIPLng(vis_Connect* c, int index, std::int64_t* position);

// Fills a grid-function table whose user object is this connectivity.
void vis_ConnectGridFun(vis_Connect* c, vis_GridFun* gridfun);

// ---------------------------------------------------------------- associations
void vis_ConnectSetNodeAssoc(vis_Connect* c, int type, int index, int aid);
void vis_ConnectAddNodeAssoc(vis_Connect* c, int type, int index, int aid);
void vis_ConnectUniNodeAssoc(vis_Connect* c, int type, int index, int aid);
void vis_ConnectDelNodeAssoc(vis_Connect* c, int type, int index);
void vis_ConnectAllNodeAssoc(vis_Connect* c, int type, int index, int* n, int* values);
void vis_ConnectNumNodeAssoc(vis_Connect* c, int type, int index, int* n);
void vis_ConnectAnyNodeAssoc(vis_Connect* c, int type, int* flag);
void vis_ConnectNodeAssoc(vis_Connect* c, int type, int nix, const int* ix, int* values);
void vis_ConnectNodeAssocArray(vis_Connect* c, int type, int* values);
void vis_ConnectSetNodeAssocArray(vis_Connect* c, int type, int n, const int* values);

void vis_ConnectSetElemAssoc(vis_Connect* c, int type, int index, int aid);
void vis_ConnectAddElemAssoc(vis_Connect* c, int type, int index, int aid);
void vis_ConnectAllElemAssoc(vis_Connect* c, int type, int index, int* n, int* values);
void vis_ConnectNumElemAssoc(vis_Connect* c, int type, int index, int* n);
void vis_ConnectAnyElemAssoc(vis_Connect* c, int type, int* flag);
void vis_ConnectElemAssoc(vis_Connect* c, int type, int nix, const int* ix, int* values);
void vis_ConnectElemAssocArray(vis_Connect* c, int type, int* values);
void vis_ConnectSetElemAssocArray(vis_Connect* c, int type, int n, const int* values);

// Face (enttype 3) and edge (2) associations, keyed by element and face or edge number.
void vis_ConnectSetElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int aid);
void vis_ConnectAddElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int aid);
void vis_ConnectElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* value);
void vis_ConnectAllElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* n,
                                int* values);
void vis_ConnectNumElemEntAssoc(vis_Connect* c, int type, int enttype, int index, int no, int* n);
void vis_ConnectAnyElemEntAssoc(vis_Connect* c, int type, int enttype, int* flag);

// ---------------------------------------------------------------- parts
void vis_ConnectSetPartName(vis_Connect* c, int partid, const char* name);
// Buffers of 81 characters; an unknown id gives an empty text.
void vis_ConnectPartName(vis_Connect* c, int partid, char* name);
void vis_ConnectNumPart(vis_Connect* c, int* n);
void vis_ConnectPartIdName(vis_Connect* c, int ordinal, int* partid, char* name);
void vis_ConnectSetPartIJK(vis_Connect* c, int partid, const int ijk[3]);
void vis_ConnectPartIJK(vis_Connect* c, int partid, int ijk[3]);
void vis_ConnectNumPartIJK(vis_Connect* c, int* n);
void vis_ConnectPartIdIJK(vis_Connect* c, int ordinal, int* partid, int ijk[3]);

// ---------------------------------------------------------------- normals and tangents
// Three doubles per node of a triangle, quadrilateral or polygon face (a line edge).
void vis_ConnectSetElemNormdv(vis_Connect* c, int index, int no, const double* values);
void vis_ConnectSetElemTangdv(vis_Connect* c, int index, int no, const double* values);
// Index 0: whether any are stored; else whether that face (edge) has stored values.
void vis_ConnectHasElemNorm(vis_Connect* c, int index, int no, int* flag);
void vis_ConnectHasElemTang(vis_Connect* c, int index, int no, int* flag);
// Stored doubles and the number of faces (edges) that carry them.
void vis_ConnectInqElemNorm(vis_Connect* c, int* nvalues, int* nentities);
void vis_ConnectInqElemTang(vis_Connect* c, int* nvalues, int* nentities);
// Stored values, else computed from the node coordinates.
void vis_ConnectElemNormdv(vis_Connect* c, int index, int no, double* values);
void vis_ConnectElemTangdv(vis_Connect* c, int index, int no, double* values);

// ---------------------------------------------------------------- ids
// Index of a node (element) user id, 0 when unknown.
void vis_ConnectNodeIndex(vis_Connect* c, int userid, int* index);
void vis_ConnectElemIndex(vis_Connect* c, int userid, int* index);
// Element lists that hold node user ids become node indices; the last entry that could not
// be resolved is given (both 0 when all were).
void vis_ConnectResolveElemNode(vis_Connect* c, int* elem, int* nodeid);
void vis_ConnectNodeIdTran(vis_Connect* c, int oper, vis_Group* group, vis_IdTran* idtran);
// idtran maps each node to the lower node it merges into (0: keeps itself); afterwards it
// maps every old node index to its new index.
void vis_ConnectMergeIdTran(vis_Connect* c, vis_IdTran* idtran);

// ---------------------------------------------------------------- kernel and neighbours
void vis_ConnectKernel(vis_Connect* c);
void vis_Connect_FreeKernel(vis_Connect* c);
void vis_ConnectNodeElem(vis_Connect* c, int node, int* n, int* elems);
void vis_ConnectNumNodeElem(vis_Connect* c, int node, int* n);
void vis_ConnectMaxNodeElem(vis_Connect* c, int* n);
void vis_ConnectNodeNode(vis_Connect* c, int node, int* n, int* nodes);
void vis_ConnectNodeAdj(vis_Connect* c, int nix, const int* ix, int* n, int* elems);
void vis_ConnectElemAdj(vis_Connect* c, int type, int element, int no, int* n, int* elems);
void vis_ConnectElemAdjEnt(vis_Connect* c, int type, int element, int no, int* n, int* elems, int* nos);
// Elements (other than element, and flagged in the group when given) that hold both nodes.
void vis_Connect_EdgeElems(vis_Connect* c, vis_Group* group, int element, const int corners[2], int* n,
                           int* elems);
// Elements sharing a face with these k corner nodes (face shape 8: a polygon face).
void vis_Connect_FaceElems(vis_Connect* c, vis_Group* group, int element, int faceshape, int k,
                           const int* corners, int* n, int* elems);

// ---------------------------------------------------------------- edge and face groups
// Flag element edges (faces) in dstgroup, an element group of edges (faces) over the
// elements defined, by an operation, after vis_ConnectKernel. The source group, when
// given, restricts the elements looked at and with whom an entity counts as shared: a
// plain element group, or for 12 and 15 a node group; edges also take a face group (a face
// set, see below) for every operation but 23 and 30. Entities are flagged, never cleared.
//   0   every edge (face) once, on the lowest element that has it;
//   1   the free ones, shared with no other element of the set (a solid's skin, a shell's
//       boundary);
//   2   the element itself when it is a line (edges) or a surface element (faces);
//   4   those whose class association (type 0) is 0; 29 those where it is not;
//   12  those whose nodes all lie in the node group (all without one); 15 those with
//       exactly one node in it;
//   13  those of no other element of the set (a node count parameter of 1);
//   27  (edges) the free and non-manifold ones: shared with other than one element;
//   30  those shared with an element of another class (element association type 0);
//   23  growth from a seed: no seed can be given, so it fails.
// A face set's edges (edge operations with a face group): each edge of its elements with a
// flagged face at it, once, on the lowest element with one, by the number m of flagged
// faces meeting there (up to four counted): m = 1 (the boundary) for every operation but 8
// and 18; 0 every edge; 3 the feature edges (two faces whose normals at the edge meet at
// more than about 30 degrees, cosine 0.866) and the non-manifold ones (m > 2); 8 edges of
// two faces on both sides of the plane z = 0 (one normal up, the other not); 18 crease
// edges (one face flat across the edge, the other bending by more than 1). Operations 3, 8
// and 18 without a face set take the skin of the source elements (operation 1 of faces)
// as theirs.
// Failures: an operation outside the lists SYS_ERROR_ENUM "oper= %d"; no kernel
// SYS_ERROR_OPERATION "ConnectKernel not called"; a source group that does not fit
// SYS_ERROR_VALUE with an empty detail; 23 SYS_ERROR_OPERATION "Seed node and/or element
// not defined"; a missing or misfit destination "Destination Group" with the code of
// vis_GroupCheck. Nothing is flagged after a failure.
void vis_ConnectEdgeGroup(vis_Connect* c, int oper, vis_Group* srcgroup, vis_Group* dstgroup);
void vis_ConnectFaceGroup(vis_Connect* c, int oper, vis_Group* srcgroup, vis_Group* dstgroup);

// ---------------------------------------------------------------- element entities
// Type 1 node, 2 edge, 3 face, 4 the element.
void vis_ConnectElemNum(vis_Connect* c, int type, int element, int* n);
void vis_ConnectElemTopo(vis_Connect* c, int type, int element, int no, int* shape, int* maxi, int* maxj);
void vis_ConnectElemCon(vis_Connect* c, int type, int element, int no, int* n, int* nodes);
void vis_ConnectElemCnn(vis_Connect* c, int type, int element, int no, int* n, int* cnn);
void vis_ConnectElemCorn(vis_Connect* c, int type, int element, int no, int* n, int* corners);
// Derives maxi, maxj and maxk of a polygon or polyhedron from its stored list.
void vis_Connect_Poly(vis_Connect* c, int element, int shape, int n, const int* nodes);
void vis_ConnectPolyUpdate(vis_Connect* c);
