#pragma once
// A local coordinate system of a model: a coordinate type and a frame (origin and three
// orthonormal axes). Model files define a system in one of three ways:
//   1 by three nodes of the mesh                      (vis_CoordSysSetNodes)
//   2 by three points, possibly given in another system (vis_CoordSysSetCoordsdv)
//   3 by origin and direction cosines, or a rotation   (vis_CoordSysSetOriginVectorsdv,
//                                                        vis_CoordSysSetOriginRotation, Def)
// Definitions 1 and 2 are resolved into a frame on request (vis_CoordSysResolve), which
// first resolves the systems their points are given in. Once resolved, the system converts
// point coordinates to global Cartesian coordinates and gives the local axes at a point;
// the arithmetic is that of its frame evaluator (kit/maths/vsy_CSys.h), which it owns.
//
// Coordinate types (a point has coordinates (a, b, c), angles in degrees here):
//   1 rectangular (x, y, z)            2 cylindrical (r, theta, z)
//   3 spherical (r, theta, phi), phi from the x-y plane
//   4 spherical (r, phi, theta), phi from the z axis
//   5 toroidal (r, theta, phi) with the major radius R (vis_CoordSysSetRadius)
//   6 cylindrical (z, theta, r), theta from the y axis
// Frame kinds of three points P1 (the origin), P2, P3, with d2 = P2 - P1, d3 = P3 - P1:
//   0 x along d2, P3 in the x-y plane        1 x along d2, P3 in the x-z plane
//   2 z along d2, P3 in the x-z plane        3 as 2, without snapping tiny components
//   4 x along d3, P2 in the x-y plane
// Direction cosines are nine doubles by rows: row i is local axis i in global coordinates.
//
// Resolution of definition 1 reads, through the attached node id translation and grid
// functions, each node's index, its association 9 (the id of the system its coordinates
// are given in, 0 global) and its coordinates; definition 2 uses its reference system id.
// Referenced systems come from the attached table of systems by id and are resolved first,
// depth first without recursion, so chains of any length work. A referenced system missing
// from the table reports SYS_ERROR_OPERATION with an empty detail; a reference loop
// SYS_ERROR_OPERATION "Reference loop, id= %d"; a defining node that the mesh does not know
// SYS_ERROR_VALUE "node= %d"; missing node id translation or grid functions
// SYS_ERROR_NULLOBJECT "objecttype= %d". All under "vis_CoordSysResolve", on the system that
// found it; every system involved then stays unresolved and can be resolved later.
// Resolution happens once: later changes of referenced systems or of node coordinates are
// not followed unless the system is defined again.
//
// Object codes of SetObject: 1020 the table of systems by id (vsy_HashTable), 1060 a
// property set (vsy_PropSet: named values kept with the system), 2070 the grid functions,
// 2110 the node id translation; GetObject knows 1060 only. Attached objects are not
// owned, except a property set that vis_CoordSysCopy made for the copy.
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/maths/vsy_CSys.h"

struct vis_GridFun;
struct vis_IdTran;
struct vsy_HashTable;
struct vsy_PropSet;

// Definitions.
enum { VIS_COORDSYS_NODES = 1, VIS_COORDSYS_POINTS = 2, VIS_COORDSYS_VECTORS = 3 };

struct vis_CoordSys
{
    int ierr;
    int type;       // 1..6
    int definition; // VIS_COORDSYS_NODES, _POINTS or _VECTORS
    int framekind;  // how three points define the axes
    int resolved;
    vsy_HashTable* table; // systems by id (1020)
    vis_IdTran* idtran;   // node ids (2110)
    vis_GridFun* gridfun; // the mesh (2070)
    int nodes[3];         // definition 1
    int refid;            // definition 2: the system the points are given in, 0 global
    double points[9];     // definition 2
    double origin[3];     // definition 3
    double cosines[9];    // definition 3, by rows
    double radius;        // major radius of type 5
    vsy_CSys* csys;       // the frame evaluator (owned)
    vsy_PropSet* propset; // 1060
    int ownpropset;       // the property set was made by vis_CoordSysCopy and is owned
    int resolving;        // on the path of a running resolution
    int id;
    char* name;
};

vis_CoordSys* vis_CoordSysBegin();
void vis_CoordSys_Construct(vis_CoordSys* cs);
void vis_CoordSys_Destruct(vis_CoordSys* cs);
void vis_CoordSysEnd(vis_CoordSys* cs);

// Type 1..6 (else SYS_ERROR_ENUM "type= %d"); makes the system definition 3 with its
// current origin and cosines, resolved.
void vis_CoordSysDef(vis_CoordSys* cs, int type);
void vis_CoordSysSetNodes(vis_CoordSys* cs, int framekind, int node1, int node2, int node3);
// Points P1, P2, P3 as nine values; refid: the system they are given in (0 global).
void vis_CoordSysSetCoordsdv(vis_CoordSys* cs, int framekind, const double* points, int refid);
void vis_CoordSysSetCoords(vis_CoordSys* cs, int framekind, const float* points, int refid);
void vis_CoordSysSetOriginVectorsdv(vis_CoordSys* cs, const double* origin, const double* cosines);
void vis_CoordSysSetOriginVectors(vis_CoordSys* cs, const float* origin, const float* cosines);
// The cosines are the rotation matrix of the rotation vector (axis times angle, degrees).
void vis_CoordSysSetOriginRotation(vis_CoordSys* cs, const double* origin, const double* rotation);
void vis_CoordSysSetRadius(vis_CoordSys* cs, double radius);
void vis_CoordSysSetObject(vis_CoordSys* cs, int objecttype, void* object);
void vis_CoordSysGetObject(vis_CoordSys* cs, int objecttype, void** object);
void vis_CoordSysSetId(vis_CoordSys* cs, int id);
void vis_CoordSysGetId(vis_CoordSys* cs, int* id);
void vis_CoordSysSetName(vis_CoordSys* cs, const char* name);
// At most 80 characters and the terminator; the empty text when the system has no name.
void vis_CoordSysGetName(vis_CoordSys* cs, char* name);

// Resolves the frame when needed; resolved: 1 when the system is resolved, else 0.
void vis_CoordSysResolve(vis_CoordSys* cs, int* resolved);
// System coordinates (angles in degrees) to global Cartesian coordinates. The single-
// precision form stores results below 1e-37 in magnitude as 0.
void vis_CoordSysConvert(vis_CoordSys* cs, const double* point, double* global);
void vis_CoordSysConvertf(vis_CoordSys* cs, const float* point, float* global);
// The unit vectors of the local coordinate directions at a global point, as rows: they
// turn global vector components into local ones.
void vis_CoordSysGlobalToLocal(vis_CoordSys* cs, const double* point, double* matrix);
void vis_CoordSysGlobalToLocalf(vis_CoordSys* cs, const float* point, float* matrix);
// The resolved frame: the evaluator's origin and direction cosines.
void vis_CoordSysGetOriginVectorsdv(vis_CoordSys* cs, double* origin, double* cosines);
void vis_CoordSysGetOriginVectors(vis_CoordSys* cs, float* origin, float* cosines);
vsy_CSys* vis_CoordSysGetCSys(vis_CoordSys* cs);
// Makes cs a copy of other: definition, attachments, frame, radius, id, name and its own
// property set with the other's entries (when the other has one).
void vis_CoordSysCopy(vis_CoordSys* cs, vis_CoordSys* other);
// Re-bases the evaluator's frame: origin := origin - point, cosines := cosines x M^T (M
// nine values by rows); the system's own definition stays.
void vis_CoordSysTransform(vis_CoordSys* cs, const double* point, const double* matrix);
