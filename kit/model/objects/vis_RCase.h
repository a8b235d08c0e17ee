#pragma once
// A restraint case: the single-point constraints of nodes and the constraints of whole
// elements, per degree-of-freedom tag (1..31; the case gives tags no meaning, the format
// libraries map their degrees of freedom to them).
//
// Constraint types: 0 free (the tag is listed, nothing is constrained), 1 fixed, 2 a
// prescribed value (real and imaginary part, a table id per part, a derivative type 0 the
// value, 1 its rate, 2 its acceleration), 3 tied to a master node (nodes only).
//
// Complex mode: 1 (initial) reads and writes the real part, 3 the imaginary part, 5 both
// (the caller passes two numbers, real first, for values and table ids); any other mode
// selects no part. Selecting 3 or 5, or storing an imaginary part, sets the complex flag;
// nothing clears it.
//
// Each node or element has one record that grows with the highest tag set on it; the
// numbers of a tag stay in the record when its type changes. The counters of prescribed
// values, masters, table ids and derivative types grow with every successful set: they
// tell whether such data exist, they are not counts of constraints. The tags in use are
// never reset.
//
// Failures (stored in the error code and reported under the operation's name; a failed
// validation changes nothing):
//   index below 1: SYS_ERROR_VALUE "index= %d"; tag outside 1..31: SYS_ERROR_ENUM
//   "tag= %d"; type outside 0..3 (0..2 for elements): SYS_ERROR_ENUM "type= %d";
//   derivative type outside 0..2: SYS_ERROR_ENUM "dottype= %d"; table id or derivative
//   type on a node without a record: SYS_ERROR_OPERATION "" (on a tag that is no
//   prescribed value: the same report, the error code is left alone); Add of the case into
//   itself: SYS_ERROR_OPERATION "Cannot add to itself"; memory: SYS_ERROR_MEMORY "".
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_Object.h"

enum { VIS_RCASE_MAXTAG = 31 };

// Constraint types.
enum { VIS_RCASE_FREE = 0, VIS_RCASE_FIXED = 1, VIS_RCASE_VALUE = 2, VIS_RCASE_MASTER = 3 };

struct vis_RCase
{
    int ierr;
    int mode;    // complex mode, 1 initially
    int complex; // complex flag
    int maxnode; // largest constrained node index
    int nvalue;  // prescribed-value counter (nodes)
    int nmaster; // master counter
    int ntid;    // table-id counter
    int ndot;    // derivative-type counter
    int nodetags[VIS_RCASE_MAXTAG]; // entry t-1: 1 once a node had a constraint on tag t
    vsy_HashTable nodes;            // node index -> record
    int maxelem;
    int nelemvalue; // prescribed-value counter (elements)
    int elemtags[VIS_RCASE_MAXTAG];
    vsy_HashTable elems; // element index -> record
    int id;
    char* name;
};

vis_RCase* vis_RCaseBegin();
void vis_RCase_Construct(vis_RCase* rcase);
void vis_RCase_Destruct(vis_RCase* rcase);
void vis_RCaseEnd(vis_RCase* rcase);

void vis_RCaseSetComplexMode(vis_RCase* rcase, int mode);
void vis_RCaseGetComplex(vis_RCase* rcase, int* flag);
void vis_RCaseSetId(vis_RCase* rcase, int id);
void vis_RCaseGetId(vis_RCase* rcase, int* id);
// At most 80 characters; GetName gives the empty text when none was set (buffer of 81).
void vis_RCaseSetName(vis_RCase* rcase, const char* name);
void vis_RCaseGetName(vis_RCase* rcase, char* name);

// A node constraint: type 0..3; values (one number, two in mode 5) for type 2, the master
// node for type 3. A null value array stores zeros.
void vis_RCaseSetSPCdv(vis_RCase* rcase, int node, int tag, int type, const double* values, int master);
void vis_RCaseSetSPC(vis_RCase* rcase, int node, int tag, int type, const float* values, int master);
// Type 0 and nothing else when the node or tag has no constraint; type 2 writes its values
// (zeros first, then the parts the mode selects; mode 3 puts the imaginary part first),
// type 3 its master. Null outputs are not written.
void vis_RCaseSPCdv(vis_RCase* rcase, int node, int tag, int* type, double* values, int* master);
void vis_RCaseSPC(vis_RCase* rcase, int node, int tag, int* type, float* values, int* master);
// Table ids (one or two by the mode) and the derivative type of a prescribed value; the
// getters give 0 when the tag is no prescribed value.
void vis_RCaseSetSPCTId(vis_RCase* rcase, int node, int tag, const int* tids);
void vis_RCaseSPCTId(vis_RCase* rcase, int node, int tag, int* tids);
void vis_RCaseSetSPCDot(vis_RCase* rcase, int node, int tag, int dottype);
void vis_RCaseSPCDot(vis_RCase* rcase, int node, int tag, int* dottype);
// The node's tags with a nonzero type, ascending (tags holds 31).
void vis_RCaseSPCTag(vis_RCase* rcase, int node, int* count, int* tags);
// The tags any node constraint ever used, ascending.
void vis_RCaseSPCTags(vis_RCase* rcase, int* count, int* tags);
void vis_RCaseSPCMax(vis_RCase* rcase, int* max);
// Constrained nodes, the prescribed-value and the master counters.
void vis_RCaseSPCNum(vis_RCase* rcase, int* nodes, int* nvalue, int* nmaster);
void vis_RCaseSPCNumTId(vis_RCase* rcase, int* count);
void vis_RCaseSPCNumDot(vis_RCase* rcase, int* count);

// Element constraints: type 0..2, as the node constraints without masters.
void vis_RCaseSetElemCdv(vis_RCase* rcase, int element, int tag, int type, const double* values);
void vis_RCaseElemCdv(vis_RCase* rcase, int element, int tag, int* type, double* values);
void vis_RCaseElemCTag(vis_RCase* rcase, int element, int* count, int* tags);
void vis_RCaseElemCTags(vis_RCase* rcase, int* count, int* tags);
void vis_RCaseElemCMax(vis_RCase* rcase, int* max);
// Constrained elements and the element prescribed-value counter.
void vis_RCaseElemCNum(vis_RCase* rcase, int* elements, int* nvalue);

// 1 when a node or an element is constrained.
void vis_RCaseRestFlag(vis_RCase* rcase, int* flag);
// Sets every nonzero-type constraint of the other case in this one (both read and written
// in this case's complex mode); table ids and derivative types are not carried over.
void vis_RCaseAdd(vis_RCase* rcase, vis_RCase* other);
// Makes this case a copy of the other (name, id, constraints, table ids and derivative
// types; this case's tags in use stay). A complex case is copied in mode 5, which this
// case keeps; the other case gets its mode back. Copying a case into itself does nothing.
void vis_RCaseCopy(vis_RCase* rcase, vis_RCase* other);
