#pragma once
// The builders that put the basic entities of Nastran data into the reader kit's objects:
// nodes and elements into a connectivity, coordinate systems into a table of systems by
// id, the patches of connector elements into element associations and single-point
// constraints into a restraint case. The bulk-data library calls them from its card
// handlers; the Nastran result readers use them for the same entities, so that a model
// read from a result file is the one read from the deck.
//
// Node associations written: 0 node type (1 grid point, 2 scalar point), 3 superelement
// (part) id, 4 displacement system, 7 permanent constraint code, 9 location system, 10 id.
// Element associations: 0 class, 1 material id, 2 property id, 3 part id (the property id),
// 4 element system code, 8 element code, 10 id, 12 subclass, 26 and 27 patch topologies,
// 28 and 29 end nodes, 31 and 32 the card name's characters 1-4 and 5-8 as ints.
// The builders report nothing; failures of the kit objects stay in their flags.

struct vis_Connect;
struct vis_IdTran;
struct vis_RCase;
struct vsy_HashTable;

enum { VDM_NASFIL_GRIDPOINT = 1, VDM_NASFIL_SCALARPOINT = 2 };

// Element and node associations the Nastran libraries write beside the kit's own.
enum {
    VDM_NASFIL_ASSOC_SPCFLAGS = 7, // node: the GRID's permanent constraint code
    VDM_NASFIL_ASSOC_CREFID = 9,   // node: the system its location is given in
    VDM_NASFIL_ASSOC_CODE = 8,     // element: the element code
    VDM_NASFIL_ASSOC_TECH = 11,    // element: technology (4 a linear hexahedron)
    VDM_NASFIL_ASSOC_SPECIAL = 12,
    VDM_NASFIL_ASSOC_MATSYS = 13,  // element: material system (-26 shell, -4 by vector)
    VDM_NASFIL_ASSOC_MATFLAG = 14, // element: it has a material system
    VDM_NASFIL_ASSOC_TWOD = 25,
    VDM_NASFIL_ASSOC_ENDATOPO = 26,
    VDM_NASFIL_ASSOC_ENDBTOPO = 27,
    VDM_NASFIL_ASSOC_NAMEA = 31,
    VDM_NASFIL_ASSOC_NAMEB = 32
};

// Node `index`: coordinates (0, 0, 0) for a scalar point, else x; associations 0 = type, 10
// = id when above 0, 9 = cp when above 0, 4 = cd when 0 or above, 7 = ps when above 0, 3 =
// seid when not 0.
void vdm_NASFil_AddNode(vis_Connect* connect, int index, int type, int id, int cp, const double* x, int cd, int ps,
                        int seid);

// A scalar element of element code `code` whose row is a spring, damper or bush of
// subclass 0, 1, 3 or 4, or a mass of subclass 0, with an order other than 1, given with a
// missing end (an id not above 0): becomes a one-node point (shape 0, maxi 1) on its other
// node, which moves to the front of the pair. Other elements stay as they are.
void vdm_NASFil_GroundScalar(int code, int* shape, int* maxi, int* nodes);

// Element `index` of element code `code` (the row of vdm_NASFil_ElemTable): topology, node
// list and associations. The node list holds node ids (or indices) in the kit's order, 0
// for a missing node, as many as the topology has nodes; it is rewritten in place: a
// grounded scalar element loses its missing end, a quadratic solid or shell its missing
// midside nodes (all missing: the linear element; some: the others move up and their edges
// are flagged in maxj), and a 9-node quadrilateral solid without its centre node becomes
// the 8-node one. A code outside the table defines nothing.
void vdm_NASFil_DefElem(vis_Connect* connect, int index, int code, int id, int mid, int pid, int shape, int maxi,
                        int maxj, int maxk, int* nodes);

// Coordinate system `id` of type 1 rectangular, 2 cylindrical or 4 spherical in the table
// (a system already stored under the id is defined again): through three nodes (ids), three
// points given in system rid (0 the global one), or an origin and direction cosines (nine
// values by rows). Points and nodes follow the Nastran convention: the first is the origin,
// the second lies on the z axis, the third in the x-z plane. The table is attached to the
// system (object 1020), through which it finds its reference system when resolved. 0, or
// SYS_ERROR_MEMORY when the system cannot be made or stored (nothing is then stored), or the
// system's own code (a type outside 1 .. 6).
int vdm_NASFil_DefCORD1(vsy_HashTable* table, int id, int type, int g1, int g2, int g3);
int vdm_NASFil_DefCORD2(vsy_HashTable* table, int id, int type, const double a[3], const double b[3],
                        const double c[3], int rid);
int vdm_NASFil_DefCoordSysMatrix(vsy_HashTable* table, int id, int type, const double origin[3],
                                 const double cosines[9]);

// The patches of a connector element: associations 26 and 27 the topology codes of (shape,
// maxi, 0, 0) of patch A and B, 28 and 29 the end nodes when not 0.
void vdm_NASFil_SetWeld(vis_Connect* connect, int index, int shapeA, int maxiA, int shapeB, int maxiB, int nodeA,
                        int nodeB);

// A single-point constraint of kind 1 (fixed) or 2 (prescribed value) on the node of the id
// (nothing when the table does not know it): analysis class 0 or 1 (structural) on each
// degree of freedom 1 .. 6 the component code names (code 0: all six); class 2 (heat
// transfer) on the temperature (7) when the code names freedom 1 or is 0; other classes
// nothing.
void vdm_NASFil_AddSPC(vis_IdTran* nodeids, int analysisclass, int nodeid, int component, int kind, double value,
                       vis_RCase* rcase);
