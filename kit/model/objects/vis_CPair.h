#pragma once
// A contact pair: one contact interaction of a model (or a co-simulation region) between a
// master side, element edges (entity type 2) or faces (3) or an analytic surface (2660,
// named by its identifier), and a slave side, none (0), nodes with their areas (1) or
// element edges or faces (2, 3), with a contact type (1 contact pair, 2 co-simulation
// region), a name and eleven typed settings.
//
// Faces and edges are numbered from 1 per element and recorded as a mask per element (bit
// j-1 for number j), so numbers above 32 are refused. The pair reaches the mesh only
// through the attached grid functions: element counts (slot 1), faces or edges of an
// element (slot 8) and their nodes (slot 9). The slave node set holds every slave node and
// every node of a slave face or edge, once.
//
// Values (one number each; the data type that setters and getters demand):
//   0 int   id of the interaction's element property     6 double extension zone
//   1 double adjust distance                              7 int    self-contact flag
//   2 int   small-sliding flag                            8 int    surface-to-surface flag
//   3 int   no fixed meaning                              9 double position tolerance
//   4 double smoothing                                   10 int    projection flag
//   5 double critical penetration
//
// Failures (stored in the error code and reported under the operation's name; nothing else
// changes):
//   Def: SYS_ERROR_ENUM "mastent= %d" (nothing stored), "slavent= %d" (the master type is
//   stored); SetType: SYS_ERROR_ENUM "ctype= %d"; SetObject: SYS_ERROR_OBJECTTYPE
//   "objecttype= %d"; SetMaster, SetSlaveElem: SYS_ERROR_NULLOBJECT "GridFun object",
//   SYS_ERROR_VALUE "index= %d" (element outside 1..elements), "no= %d" (face or edge
//   outside 1..the element's, or above 32); SetSlaveElem with slaves that are not edges or
//   faces, SetSlaveNodedv with slaves that are not nodes: SYS_ERROR_OPERATION "";
//   SetSlaveNodedv: SYS_ERROR_VALUE "index= %d" for a node below 1; FaceIdTran:
//   SYS_ERROR_ENUM "" for a side other than 1 or 2, SYS_ERROR_NULLOBJECT "GridFun object";
//   value setters: SYS_ERROR_ENUM "type= %d" outside 0..10, SYS_ERROR_OPERATION "Improper
//   data type, type= %d"; value getters and ValueFlag: SYS_ERROR_ENUM "type= %d"; memory:
//   SYS_ERROR_MEMORY "".
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/containers/vsy_Concat.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_Object.h"

struct vis_GridFun;
struct vis_IdTran;

// Entity types.
enum { VIS_CPAIR_NONE = 0, VIS_CPAIR_NODE = 1, VIS_CPAIR_EDGE = 2, VIS_CPAIR_FACE = 3, VIS_CPAIR_ASURF = 2660 };
// Contact types.
enum { VIS_CPAIR_CONTACT = 1, VIS_CPAIR_COSIM = 2 };
enum { VIS_CPAIR_NUMVALUES = 11 };

struct vis_CPair
{
    int ierr;
    int mastent; // master entity type
    int slavent; // slave entity type
    int ctype;   // contact type, 1 initially
    char* name;
    int maxmaster; // largest master element
    int maxslave;  // largest slave element or node
    int vflag[VIS_CPAIR_NUMVALUES];
    int ivalue[VIS_CPAIR_NUMVALUES];
    double dvalue[VIS_CPAIR_NUMVALUES];
    vsy_HashTable master; // element -> {element, mask}
    vsy_HashTable slave;  // element -> {element, mask}, or node -> {node, area}
    vsy_Concat pool;      // owns every master and slave record
    vsy_IntHash nodeset;  // slave nodes -> 1
    int asurf;            // master analytic surface
    vis_GridFun* gridfun; // not owned
    int nmasterent; // recorded master faces or edges
    int nslaveent;  // recorded slave faces, edges or nodes
    int* scratch;   // node buffer of face and edge queries
    int nscratch;
};

vis_CPair* vis_CPairBegin();
void vis_CPair_Construct(vis_CPair* cpair);
void vis_CPair_Destruct(vis_CPair* cpair);
void vis_CPairEnd(vis_CPair* cpair);

// Sets both entity types and empties every entity, value, the node set and the analytic
// surface.
void vis_CPairDef(vis_CPair* cpair, int mastent, int slavent);
void vis_CPairInq(vis_CPair* cpair, int* mastent, int* slavent);
void vis_CPairSetType(vis_CPair* cpair, int ctype);
void vis_CPairGetType(vis_CPair* cpair, int* ctype);
// 2070: the grid functions.
void vis_CPairSetObject(vis_CPair* cpair, int objecttype, void* object);
// At most 80 characters; GetName gives the empty text when none was set (buffer of 81).
void vis_CPairSetName(vis_CPair* cpair, const char* name);
void vis_CPairGetName(vis_CPair* cpair, char* name);
// The master analytic-surface identifier.
void vis_CPairSetInt(vis_CPair* cpair, int identifier);
void vis_CPairGetInt(vis_CPair* cpair, int* identifier);
// The largest slave element or node.
void vis_CPairGetInt2(vis_CPair* cpair, int* number);

// Records face or edge no of an element on the master or the slave side (a slave one with
// its nodes entered in the slave node set).
void vis_CPairSetMaster(vis_CPair* cpair, int element, int no);
void vis_CPairSetSlaveElem(vis_CPair* cpair, int element, int no);
// Records a slave node with its area (an earlier area is replaced).
void vis_CPairSetSlaveNodedv(vis_CPair* cpair, int node, double area);

// The element's recorded master faces or edges, ascending (numbers holds 32); count 0 when
// none.
void vis_CPairMasterElem(vis_CPair* cpair, int element, int* count, int* numbers);
// The element's master mask, 0 when not recorded.
void vis_CPairMasterElemNo(vis_CPair* cpair, int element, int* mask);
// Master elements and their recorded faces or edges.
void vis_CPairMasterNum(vis_CPair* cpair, int* elements, int* entities);
// Node slaves: count 1 and [1] when the node is a slave; element slaves: the recorded
// numbers; count 0 otherwise.
void vis_CPairSlave(vis_CPair* cpair, int number, int* count, int* numbers);
// Node slaves: 1 when a slave; element slaves: the mask; 0 when not recorded.
void vis_CPairSlaveNo(vis_CPair* cpair, int number, int* value);
// The node's area; 0 when it is no slave or the slaves are not nodes.
void vis_CPairSlaveArea(vis_CPair* cpair, int node, double* area);
// Slave entities and their recorded faces, edges or nodes (a node counts 1).
void vis_CPairSlaveNum(vis_CPair* cpair, int* entities, int* count);
// Fills the translation with the slave node set by ascending node (entity types node, none).
void vis_CPairSlaveNodeIdTran(vis_CPair* cpair, vis_IdTran* idtran);
// Fills the translation with the recorded faces or edges of side 1 (master) or 2 (slave):
// the element as id and the number as entity number, by ascending element and number
// (entity types element and the side's). Nothing is done for a side that holds no edges
// or faces.
void vis_CPairFaceIdTran(vis_CPair* cpair, int side, vis_IdTran* idtran);

void vis_CPairSetValued(vis_CPair* cpair, int type, double value);
void vis_CPairSetValuei(vis_CPair* cpair, int type, int value);
// The value when it is set and of the getter's data type; otherwise the output stays.
void vis_CPairValueDouble(vis_CPair* cpair, int type, double* value);
void vis_CPairValueInteger(vis_CPair* cpair, int type, int* value);
void vis_CPairValueFlag(vis_CPair* cpair, int type, int* flag);
