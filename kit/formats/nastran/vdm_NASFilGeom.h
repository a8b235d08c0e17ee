#pragma once
// Element geometry records of the Nastran libraries: the data of an element that cannot be
// settled while its card (or record) is read, because it needs nodes, coordinate systems
// or properties that may come later. The element readers append one fixed-size record per
// element to one of four lists (vsy_Concat, made by the first record and owned by the
// caller; a null list holds nothing):
//   beam offsets        end offsets of bars, beams and bushes        "OFFSET.VEC.EL"
//   beam orientations   orientation nodes and vectors of line elements "ERS.VEC.E"
//   shell thicknesses   corner thicknesses and offsets of shells     "THICKNESS.EL", ...
//   material systems    material orientations of shells and 2-D elements "EMT.VEC.E"
// Once the model is read (node ids turned into indices, coordinates global) three
// post-passes resolve the records in place, and the fillers write the values of the
// datasets into a caller's array.
//
// A coordinate system's matrix at a point is vis_CoordSysGlobalToLocal's: rows are the
// local axes in global components; a vector (a, b, c) given in the system is the global
// a r1 + b r2 + c r3.
#include <cstdint>

#include "kit/containers/vsy_Concat.h"

struct vis_Connect;
struct vsy_HashTable;

// Calls visit with every record of the type in a list (null: none), in the order appended;
// the records may be changed in place.
template <typename Record, typename Visit> void vdm_NASFil_ForEachRecord(vsy_Concat* list, Visit visit)
{
    if (!list)
        return;
    vsy_ConcatInitIter(list);
    for (;;) {
        int bytes = 0;
        void* data = nullptr;
        vsy_ConcatNextIter(list, &bytes, &data);
        if (!data)
            break;
        if (bytes == static_cast<int>(sizeof(Record)))
            visit(*static_cast<Record*>(data));
    }
}

struct vdm_NASFilBeamOffset
{
    int index;
    int ocid;        // offset system (bushes only)
    double s;        // spring location (bushes with ocid -1)
    double a[3];     // offset at end A (bushes: the vector of field 4)
    double b[3];     // offset at end B
};

struct vdm_NASFilOrient
{
    int index;
    int g0;          // orientation node id, 0 when a vector is given
    double v[3];
};

struct vdm_NASFilShellThick
{
    int index;
    int tflag;
    double t[4];
    double zoffs;
};

struct vdm_NASFilMatOrient
{
    int index;       // 0 when the element is named by its id
    double v[3];     // the direction, once resolved
    double theta;    // degrees
    int userid;      // the element's id (0 when index names it)
    int mcid;        // material system, -1 none
};

// Builders, called right after the element `index` was added. Each returns 0, or
// SYS_ERROR_MEMORY when the record cannot be stored (nothing is kept then).
// Only when any of the six numbers is not 0.0.
int vdm_NASFil_AddBeamOffsets(vsy_Concat** list, int index, const double a[3], const double b[3]);
// Always; with ocid -1 the record holds s, else the vector.
int vdm_NASFil_AddBushOffset(vsy_Concat** list, int index, int ocid, double s, const double v[3]);
// A system cid above 0, or no node and a zero vector: association 4 = cid and no record.
// Otherwise a record; with a node association 4 = -2 and association 30 = g0.
int vdm_NASFil_SetBeamOrient(vsy_Concat** list, vis_Connect* connect, int index, int g0, const double v[3], int cid);
// index above 0 with mcid 0 or above: association 14 = 1 and a record of the system. A
// negative index -u names the element of id u: a record to resolve later, no association.
// Otherwise, when mcid is -1 or theta is not 0: association 14 = 1, association 13 = -26
// for a shell (class 2) else -4, and a record of the angle. (A shell with neither angle nor
// system keeps no record: resolving one would leave its direction zero, as if it had
// none.)
int vdm_NASFil_SetMatOrient(vsy_Concat** list, vis_Connect* connect, int index, int mcid, double theta);
// Always; t2 .. t4 not above 0.0 take t1.
int vdm_NASFil_AddShellThick(vsy_Concat** list, int index, int tflag, const double t[4], double zoffs);

// The direction of a material angle (degrees) of element `index`: 0 and the vector for a
// shell ((angle, 0, 0)) or a solid (in the plane of its first three nodes), else the
// element's class, the vector untouched.
int vdm_NASFil_AngleToVector(vis_Connect* connect, int index, double angle, double v[3]);

// Post-passes, once after the model is read, in this order.
void vdm_NASFil_ResolveBeamOrient(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems);
void vdm_NASFil_ResolveOffsets(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems);
// angles (null: none) receives one float per element (index - 1).
void vdm_NASFil_ResolveMatOrient(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* systems, float* angles);

// The offset of the concentrated mass of element `index` (a one-node element), given in
// system cid, as global components from the node: cid -1 gives the centre of gravity in
// global coordinates, which becomes its distance from the node; a cid above 0 gives the
// components in that system at the node (its axes there, so a cylindrical system turns with
// the node's place). True when the offset was turned; false for cid 0, a zero offset in a
// system, a system the table lacks or an element without a node.
bool vdm_NASFil_MassOffset(vis_Connect* connect, vsy_HashTable* systems, int index, int cid, double offset[3]);

// Fillers. Each writes only the entries of the elements that have records, within the
// caller's array of `length` values, and leaves the others.
// Three floats per element (records with an element index).
void vdm_NASFil_GetOrientVectors(vsy_Concat* list, vis_Connect* connect, float* values, std::int64_t length);
// Three doubles per element node: offset A at the element's first node, offset B at its
// second when it has exactly two.
void vdm_NASFil_GetOffsetVectors(vsy_Concat* list, vis_Connect* connect, double* values, std::int64_t length);
// One double per element node, for 1050 "THICKNESS.EL", 1053 "FIBERBOT.EL", 1054
// "FIBERTOP.EL" and 1055 "OFFSET.EL" (other identifiers write nothing), from the records
// and the element properties of the table (vis_EProp by property id): a record's first
// thickness not above 0 (always with useproperty) takes the shell property's thickness;
// the fibre distances are the property's own (value types 12, 13) or minus and plus half
// the thickness. Quadratic elements take their midside values from their corners.
void vdm_NASFil_GetShellThick(vsy_Concat* list, vis_Connect* connect, vsy_HashTable* eprops, int useproperty, int id,
                              double* values, std::int64_t length);
