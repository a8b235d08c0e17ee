#pragma once
// A multipoint-constraint case: constraints under positive indices, each a linear equation
// (type 1: n terms of node, degree-of-freedom tag 1..31 and coefficient, and a right-hand
// side) or a two-node constraint (type 2 tie, 3 pin, 4 link, 5 beam).
//
// Setting a constraint reuses the record under its index when that has room for the terms
// and the same type, and otherwise replaces it. The case keeps the largest index, the
// largest term count and a right-hand-side counter, which grows whenever an equation is
// set with a nonzero right-hand side or a zero one is made nonzero: it tells whether any
// right-hand side is nonzero and never decreases.
//
// Failures (stored in the error code and reported under the operation's name; a failed
// validation changes nothing): an index below 1 (and SetRHSdv on an index without a
// constraint): SYS_ERROR_VALUE "index= %d"; SetMPCdv: SYS_ERROR_VALUE "nterms= %d" for fewer
// than one term, SYS_ERROR_ENUM "tag= %d"; SetCon: SYS_ERROR_ENUM "index= %d, type= %d";
// Add of the case into itself: SYS_ERROR_OPERATION "Cannot add to itself", beyond the
// largest index: SYS_ERROR_OVERFLOW "index= %d"; a record that cannot be allocated:
// "vis_MCase_MPCBegin" reports SYS_ERROR_MEMORY "", then the operation SYS_ERROR_MEMORY "".
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_Object.h"

// Constraint types.
enum { VIS_MCASE_EQUATION = 1, VIS_MCASE_TIE = 2, VIS_MCASE_PIN = 3, VIS_MCASE_LINK = 4, VIS_MCASE_BEAM = 5 };

struct vis_MCase
{
    int ierr;
    int maxindex; // largest constraint index
    int maxterms; // largest term count
    int nrhs;     // right-hand-side counter
    vsy_HashTable table; // index -> record
};

vis_MCase* vis_MCaseBegin();
void vis_MCase_Construct(vis_MCase* mcase);
void vis_MCase_Destruct(vis_MCase* mcase);
void vis_MCaseEnd(vis_MCase* mcase);

// Equation `index`: n terms and the right-hand side.
void vis_MCaseSetMPCdv(vis_MCase* mcase, int index, int n, const int* nodes, const int* tags,
                       const double* coefficients, double rhs);
// A two-node constraint of type 2..5.
void vis_MCaseSetCon(vis_MCase* mcase, int index, int type, const int* nodes);
// Replaces the right-hand side of an existing constraint.
void vis_MCaseSetRHSdv(vis_MCase* mcase, int index, double rhs);
// The type and the term count; 0 when there is no constraint under the index.
void vis_MCaseType(vis_MCase* mcase, int index, int* type);
void vis_MCaseNum(vis_MCase* mcase, int index, int* n);
// The equation under the index; n = 0 and nothing else when it holds none (nor for a
// two-node constraint, which vis_MCaseCon reads).
void vis_MCaseMPCdv(vis_MCase* mcase, int index, int* n, int* nodes, int* tags, double* coefficients, double* rhs);
// Type, term count and nodes of any constraint; type 0 and n 0 when none.
void vis_MCaseCon(vis_MCase* mcase, int index, int* type, int* n, int* nodes);
void vis_MCaseMax(vis_MCase* mcase, int* maxindex, int* maxterms, int* nrhs);
// Appends the other case's constraints, by ascending index, under the indices that follow
// this case's largest index: equations as equations, two-node constraints as two-node
// constraints.
void vis_MCaseAdd(vis_MCase* mcase, vis_MCase* other);
