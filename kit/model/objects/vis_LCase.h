#pragma once
// A load case of a finite-element model: concentrated loads at nodes, distributed loads on
// element faces and edges, loads on whole elements and whole-body accelerations. Every
// value may be real or complex and may be tied to a tabulated curve (vis_TCurve) by a
// table id (0 = none). Format libraries fill load cases while they read model files.
//
// Concentrated types (values per node): 1 force (3), 2 moment (3), 3 heat flux "HEAT"
// (1), 4 temperature "TEMP" (1), 5 scalar "CSCA" (1), 6 vector "CVEC" (3); 7 "CONC" is
// the set of nodes that carry a force or a moment, taken by the flag, maximum, count,
// table-id count and iteration operations only.
// Distributed types on faces (entity type 3) and edges (2), values per node: 1 traction
// "TRAC" (3), 2 pressure "PRES" (1), 3 tangent force "TFRC" (1), 4 tangent moment "TMOM"
// (1), 5 heat flux "HFLX" (1), 6 heat convection "HCNV" (2), 7 moment "DMOM" (3), 8 scalar
// "DSCA" (1), 9 vector "DVEC" (3), 10 heat radiation "HRAD" (2).
// Element types: 1 body force "ACCL" (3), 2 heat generation "HEAT" (1).
//
// Complex mode (vis_LCaseSetComplexMode): 1 (initial) the real parts, 3 the imaginary
// parts, one number per value in the caller's arrays; 5 both, a pair per value, real part
// first (the value multiplicity is 2). Any other mode selects nothing: getters give zeros,
// setters store no numbers but still register the node or element and raise the maxima.
// Modes 3 and 5 set the complex flag for good. A setter replaces the parts its mode
// selects and keeps the others.
//
// Caller arrays are node-major: component c of node n at (n * values per node + c) times
// the multiplicity, plus 1 for the imaginary part in mode 5. Table ids take the same
// layout for concentrated loads (one id per value); a face, edge or element load has one
// real and one imaginary table id (one int per multiplicity).
//
// Faces and edges are numbered from 1 per element; a face or edge load holds the values of
// the nodes of the face or edge, in its own node order (grid-function slot 15 gives their
// element-local numbers), its node count that of its shape and orders (slot 10). An
// element load holds the values of the element's nodes (slot 8, entity type 1). The grid
// function (object type 2070) is referenced, not owned; concentrated loads do not need it.
//
// Every add operation adds the addition factor (vis_LCaseSetParamd type 1, 1.0) times the
// given numbers.
//
// Failures store the code in the case's error code, report (operation name, code, detail)
// and change nothing:
//   concentrated set, get, add and table ids: SYS_ERROR_VALUE "index= %d" for a node below
//   1, then SYS_ERROR_ENUM "type= %d" outside 1..6 (1..7 for Flag, Max, Num, NumTId and
//   the iteration); table ids for a node without a load of the type: SYS_ERROR_OPERATION "";
//   faces and edges, in order: SYS_ERROR_ENUM "enttype= %d" (not 2 or 3), "type= %d" (not
//   1..10), SYS_ERROR_NULLOBJECT "GridFun object", SYS_ERROR_VALUE "index= %d" (element
//   outside the mesh), "no= %d" (face or edge outside the element's); table ids of an
//   unloaded face or edge: SYS_ERROR_OPERATION "";
//   elements: "type= %d" (not 1..2), "GridFun object", "index= %d", SYS_ERROR_OPERATION
//   "index= %d not volumetric" for an element of more than 2197 nodes;
//   SetObject, GetObject: SYS_ERROR_OBJECTTYPE "objecttype= %d"; SetParamd and the clears:
//   SYS_ERROR_ENUM "type= %d"; allocation: SYS_ERROR_MEMORY "" (a value array that cannot
//   be allocated leaves its part without numbers).
// The flag, type-list, maximum, iteration and count operations check nothing: an entity or
// load type out of range gives an empty answer (mask 0, count 0, element 0, a maximum left
// as it was). A face or edge numbered above 32 does not fit the mask of vis_LCaseDistFlag:
// it is left out of the mask and reported (SYS_ERROR_VALUE "no= %d").
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include <cstdint>

#include "kit/model/objects/vis_Object.h"

struct vis_GridFun;
// The loads of one type (or of one type on faces or edges), keyed by node or element: a
// dense index over the keys while they are dense enough, a hash table otherwise. A case
// that takes over another's loads unchanged (vis_LCaseAdd into a type it does not hold)
// shares the other's store; the first change copies it.
struct vis_LCaseStore;

// Largest node count of an element that takes an element load.
enum { VIS_LCASE_MAXELEMNODE = 2197 };

struct vis_LCase
{
    int ierr;
    int mult;        // value multiplicity: 2 in complex mode 5, else 1
    int complexmode; // 1 initially
    int complexflag;
    vis_LCaseStore* conc[6]; // node -> values, per type 1..6
    int fmcount;             // nodes carrying a force or a moment
    int concmax[6];
    int conctid[6];
    int conciter[7]; // iterations per type 1..7: the last node given, -1 at the end
    vis_LCaseStore* dist[2][10]; // [edges, faces][type - 1]: element -> element entry
    int distmax[2][10];
    int distcount[2][10];            // loaded faces or edges
    std::int64_t distvalues[2][10];  // their values per node times node counts
    int distiter[2][10];
    int disttid[10];
    vis_LCaseStore* elem[2]; // element -> load record, per type 1..2
    int elemmax[2];
    int elemcount[2];
    std::int64_t elemvalues[2];
    int elemiter[2];
    int elemtid[2];
    int accelflag;
    double accel[12]; // translation, centre of rotation, angular velocity, angular acceleration
    vis_GridFun* gridfun;
    int id;
    char* name;
    double factor; // addition factor
};

vis_LCase* vis_LCaseBegin();
void vis_LCase_Construct(vis_LCase* lcase);
void vis_LCase_Destruct(vis_LCase* lcase);
// Frees every load, table, the node set and the name, then the record (not the grid
// function).
void vis_LCaseEnd(vis_LCase* lcase);

// Object type 2070: the grid function.
void vis_LCaseSetObject(vis_LCase* lcase, int objecttype, void* object);
void vis_LCaseGetObject(vis_LCase* lcase, int objecttype, void** object);
// Type 1: the addition factor.
void vis_LCaseSetParamd(vis_LCase* lcase, int type, double value);
void vis_LCaseSetComplexMode(vis_LCase* lcase, int mode);
void vis_LCaseGetComplex(vis_LCase* lcase, int* flag);
void vis_LCaseSetId(vis_LCase* lcase, int id);
void vis_LCaseGetId(vis_LCase* lcase, int* id);
void vis_LCaseSetName(vis_LCase* lcase, const char* name);
// At most 80 characters and the terminator; the empty text when none was set.
void vis_LCaseGetName(vis_LCase* lcase, char* name);

// ---------------------------------------------------------------- concentrated loads
void vis_LCaseSetConcdv(vis_LCase* lcase, int node, int type, const double* values);
void vis_LCaseSetConc(vis_LCase* lcase, int node, int type, const float* values);
// Zeros when the node has no load of the type.
void vis_LCaseConcdv(vis_LCase* lcase, int node, int type, double* values);
void vis_LCaseConc(vis_LCase* lcase, int node, int type, float* values);
void vis_LCaseAddConcdv(vis_LCase* lcase, int node, int type, const double* values);
void vis_LCaseAddConc(vis_LCase* lcase, int node, int type, const float* values);
// Each successful set adds 1 to the type's table-id counter.
void vis_LCaseSetConcTId(vis_LCase* lcase, int node, int type, const int* tids);
void vis_LCaseConcTId(vis_LCase* lcase, int node, int type, int* tids);
void vis_LCaseConcFlag(vis_LCase* lcase, int node, int type, int* flag);
// The types 1..6 at the node, ascending.
void vis_LCaseConcType(vis_LCase* lcase, int node, int* count, int* types);
// The largest node of the type (7: of types 1 and 2).
void vis_LCaseConcMax(vis_LCase* lcase, int type, int* max);
void vis_LCaseConcNum(vis_LCase* lcase, int type, int* count);
// The type's table-id counter (7: the sum of types 1 and 2).
void vis_LCaseConcNumTId(vis_LCase* lcase, int type, int* count);
// Ascending iteration over the type's nodes; 0 at the end. One at a time per type.
void vis_LCaseConcInitIter(vis_LCase* lcase, int type);
void vis_LCaseConcNextIter(vis_LCase* lcase, int type, int* node);
// Removes the type's loads (0: types 1..6) and sets its maximum to 0; table-id counters
// stay. The force-moment node set follows what types 1 and 2 still hold.
void vis_LCaseClearConc(vis_LCase* lcase, int type);

// ---------------------------------------------------------------- accelerations
void vis_LCaseSetAcceldv(vis_LCase* lcase, const double translation[3], const double centre[3],
                         const double omega[3], const double alpha[3]);
void vis_LCaseSetAccel(vis_LCase* lcase, const float translation[3], const float centre[3], const float omega[3],
                       const float alpha[3]);
// Zeros while the acceleration flag is 0.
void vis_LCaseAcceldv(vis_LCase* lcase, double translation[3], double centre[3], double omega[3], double alpha[3]);
void vis_LCaseAccel(vis_LCase* lcase, float translation[3], float centre[3], float omega[3], float alpha[3]);
void vis_LCaseAccelFlag(vis_LCase* lcase, int* flag);
// Clears the flag; the vectors stay stored.
void vis_LCaseClearAccel(vis_LCase* lcase);

// ---------------------------------------------------------------- whole case
// Adds every load of the other case with this case's factor, the parts that this case's
// complex mode selects (read from the other case's loads in the same parts); table ids are
// not carried over. Accelerations of the other case
// replace this case's: translation, angular velocity and acceleration times the factor,
// the centre of rotation as it is. Face, edge and element loads need this case's grid
// function (reported once under "vis_LCaseAdd" when it is missing). Restarts the other
// case's iterations.
void vis_LCaseAdd(vis_LCase* lcase, vis_LCase* other);
// 1 when the case holds any load or accelerations.
void vis_LCaseLoadFlag(vis_LCase* lcase, int* flag);

// ---------------------------------------------------------------- face and edge loads
// Values in the face's or edge's node order.
void vis_LCaseSetDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values);
void vis_LCaseSetDist(vis_LCase* lcase, int enttype, int element, int no, int type, const float* values);
// Layout 0: the face's or edge's node order; otherwise element node order, the element's
// other nodes 0. Zeros when the face or edge has no load of the type.
void vis_LCaseDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, int layout, double* values);
void vis_LCaseDist(vis_LCase* lcase, int enttype, int element, int no, int type, int layout, float* values);
void vis_LCaseAddDistdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values);
// One node's values (values per node times the multiplicity) added at every node.
void vis_LCaseAddDistCentdv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values);
// Values at the corners, corner by corner, spread to the other nodes by the element
// library's midside fill, then added.
void vis_LCaseAddDistCorndv(vis_LCase* lcase, int enttype, int element, int no, int type, const double* values);
void vis_LCaseSetDistTId(vis_LCase* lcase, int enttype, int element, int no, int type, const int* tids);
void vis_LCaseDistTId(vis_LCase* lcase, int enttype, int element, int no, int type, int* tids);
// Bit no - 1 for every face or edge (1..32) of the element carrying the type.
void vis_LCaseDistFlag(vis_LCase* lcase, int enttype, int element, int type, int* mask);
void vis_LCaseDistType(vis_LCase* lcase, int enttype, int element, int no, int* count, int* types);
void vis_LCaseDistMax(vis_LCase* lcase, int enttype, int type, int* max);
void vis_LCaseDistInitIter(vis_LCase* lcase, int enttype, int type);
void vis_LCaseDistNextIter(vis_LCase* lcase, int enttype, int type, int* element);
// Loaded faces or edges of the type, and the sum of their values per node times node
// count.
void vis_LCaseDistNum(vis_LCase* lcase, int enttype, int type, int* count, std::int64_t* values);
// Shared by faces and edges.
void vis_LCaseDistNumTId(vis_LCase* lcase, int type, int* count);
// Type 0: all ten.
void vis_LCaseClearDist(vis_LCase* lcase, int type);

// ---------------------------------------------------------------- element loads
void vis_LCaseSetElemdv(vis_LCase* lcase, int element, int type, const double* values);
void vis_LCaseElemdv(vis_LCase* lcase, int element, int type, double* values);
void vis_LCaseAddElemdv(vis_LCase* lcase, int element, int type, const double* values);
void vis_LCaseSetElemTId(vis_LCase* lcase, int element, int type, const int* tids);
void vis_LCaseElemTId(vis_LCase* lcase, int element, int type, int* tids);
void vis_LCaseElemFlag(vis_LCase* lcase, int element, int type, int* flag);
void vis_LCaseElemType(vis_LCase* lcase, int element, int* count, int* types);
void vis_LCaseElemMax(vis_LCase* lcase, int type, int* max);
void vis_LCaseElemInitIter(vis_LCase* lcase, int type);
void vis_LCaseElemNextIter(vis_LCase* lcase, int type, int* element);
void vis_LCaseElemNum(vis_LCase* lcase, int type, int* count, std::int64_t* values);
void vis_LCaseElemNumTId(vis_LCase* lcase, int type, int* count);
// Type 0: both.
void vis_LCaseClearElem(vis_LCase* lcase, int type);
