#pragma once
// Element faces and edges of the Nastran libraries, and the topologies of heat-transfer
// boundary elements.
//
// Nastran numbers the faces of its elements its own way and starts its face node lists at
// other corners than the kit: vdm_NASFilFaceMap turns a Nastran face (or edge) number into
// the kit's, vdm_NASFilFaceNodes lists the element-local positions of that face's nodes in
// Nastran's order. On them rest the face builder vdm_NASFil_FaceTopo (the side of an
// element: CHBDYE, face loads, surfaces), the surface and point/line builders of CHBDYG and
// CHBDYP, and vdm_NASFil_FindFaceEdge, which finds the face or edge one or two of an
// element's nodes name (pressure and edge loads).
//
// Kit shapes and topologies: kit/elements/shapes/vis_Shape.h. Kit face and edge numbers here
// count from 1 (the shape operations count from 0). Side kinds: 2 edge, 3 face.

struct vis_Connect;

enum { VDM_NASFIL_SIDE_EDGE = 2, VDM_NASFIL_SIDE_FACE = 3 };
// Surface types of CHBDYG (REV maps to 2) and point/line types of CHBDYP.
enum {
    VDM_NASFIL_SURF_POINT = 1,
    VDM_NASFIL_SURF_REV = 2,
    VDM_NASFIL_SURF_LINE = 3,
    VDM_NASFIL_SURF_AREA3 = 4,
    VDM_NASFIL_SURF_AREA4 = 5,
    VDM_NASFIL_SURF_AREA6 = 8,
    VDM_NASFIL_SURF_AREA8 = 9
};
// Node lists of a side (and of its band) hold at most this many nodes.
enum { VDM_NASFIL_SIDE_NODES = 64 };

// The kit number and kind of Nastran side `number` of an element of the category (element
// kind of the element table: 1 solid, which includes plane and axisymmetric elements, 2
// shell, ...) and shape: a line's side is edge 1; a triangle or quadrilateral of category 1
// has edges only, others have face 1 and edges n - 1 for sides n above 1; a solid's Nastran
// face becomes the kit face of its position in the shape's face map (a number outside the
// map leaves *kitnum as it was). Other shapes leave both outputs as they were.
void vdm_NASFilFaceMap(int category, int shape, int number, int* kitnum, int* kind);
// The side (kind, kit number from 1) of an element of the topology: *count node positions
// (0-based, into the element's node list) in Nastran order, the side's own shape, order
// (maxi) and flags (maxj; bit 16 + k for each corner k whose following mid-side node the
// element lacks). positions holds VDM_NASFIL_SIDE_NODES entries; a side the shape does not
// have gives *count 0. Positions of missing mid-side nodes are -1.
void vdm_NASFilFaceNodes(int shape, int maxi, int maxj, int maxk, int kind, int kitnum, int* count, int* positions,
                         int* faceshape, int* facemaxi, int* facemaxj);

// The side `number` (Nastran numbering) of element `index` of the connectivity: its shape,
// maxi, maxj, maxk and node list (the element's entries at the side's positions, 0 for a
// missing node; VDM_NASFIL_SIDE_NODES entries). With extrude set, a side whose mid-side
// nodes are all present becomes a band one dimension up with the node list taken twice: a
// line a quadrilateral (maxj 2; a three-node line reordered end, end, mid in each layer), a
// triangle a wedge and a quadrilateral a hexahedron (maxk 2). Returns the node count, 0 when
// the element or side does not exist (outputs untouched then).
int vdm_NASFil_FaceTopo(vis_Connect* connect, int extrude, int index, int number, int* shape, int* maxi, int* maxj,
                        int* maxk, int* nodes);
// A CHBDYG surface of type `type` (the enum above) from its n nodes (at most 8): node count,
// 0 for a type without a topology or too few nodes (outputs untouched then). nodes holds 2 n.
int vdm_NASFil_SurfTopo(int extrude, int type, int n, const int* in, int* shape, int* maxi, int* maxj, int* maxk,
                        int* nodes);
// A CHBDYP point (type 1) or line (type 2) of n nodes (at most 2) and mid node gmid (0 for
// none): node count, 0 for another type or too few nodes. nodes holds 6.
int vdm_NASFil_PointLineTopo(int extrude, int type, int n, const int* in, int gmid, int* shape, int* maxi, int* maxj,
                             int* nodes);
// The 1-based number of the edge (kind 2) or face (kind 3) of an element (topology and node
// ids) that nodes a and b name: an edge whose end nodes are a and b in either order; a
// tetrahedron's first face without b; else the first face holding a, where b is 0 and the
// face a triangle, or b on it and not next to a on a quadrilateral. *number is left as it
// was when nothing matches.
void vdm_NASFil_FindFaceEdge(int a, int b, int kind, int shape, int maxi, int maxj, int maxk, const int* nodes,
                             int* number);
