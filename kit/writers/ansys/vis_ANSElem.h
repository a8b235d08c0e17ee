#pragma once
// What the kit knows of ANSYS element types, shared by the ANSYS readers (input files and
// result files) and the ANSYS input writer: the table of element type numbers 1 to 300 with
// their names and kit topologies, the twelve degenerate forms in which ANSYS stores
// tetrahedra, pyramids, wedges and triangles as bricks and quadrilaterals with repeated
// nodes, the face-numbering tables, and lookups and converters over them. All tables are
// constant; every operation is a pure function of its arguments (nothing is allocated or
// reported).
//
// Vocabulary (the element library's, kit/elements/shapes/vis_Shape.h): shape -1 none, 0
// point, 1 line, 2 triangle, 3 quadrilateral, 4 tetrahedron, 5 pyramid, 6 wedge, 7
// hexahedron; maxi, maxj, maxk the orders (the high 16 bits of maxj may carry the mask of
// missing midside nodes, bit 16 + k for the k-th node after the corners).
//   feature (element association 0): 1 solid, 2 shell, 3 membrane, 4 beam, 5 truss or spar,
//     6 infinite, 7 gap or point contact, 8 joint, 9 spring or general two-node element,
//     11 constraint, 12 mesh facet, 13 mass, 14 surface or interface, 15 superelement;
//   spec (element association 12): 0 none, 1 contact or a fluid variant, 6 surface effect,
//     42 gasket, 43 cohesive zone, and for springs 1 axial and 8 torsional;
//   planar code (element association 25): 0 three-dimensional, 1 plane strain, 2 plane
//     stress, 3 axisymmetric, 4 axisymmetric harmonic; the table may hold -1 .. -4, which
//     KEYOPT(3) resolves (vis_ANSElemPlanar);
//   keyoption array: entry k holds KEYOPT(k) (entry 0 unused); the lookups read KEYOPT(1)
//     to KEYOPT(6), so the array holds at least 7 entries.
//
// Type numbers are the ANSYS element routine numbers 1 .. 300; a number outside that range
// reads as an unused row (no name, no shape, zeros), so a number taken from a file cannot
// index outside the table. Forms are 0 .. 12 (0: the type's own topology); a form outside
// that range is treated as 0. A direction is 0 for ANSYS to kit and 1 for kit to ANSYS.

enum {
    VIS_ANSELEM_MAXTYPE = 300,  // element type numbers 1 .. 300
    VIS_ANSELEM_NUMFORMS = 12,  // degenerate forms 1 .. 12
    VIS_ANSELEM_MAXPOSITIONS = 20, // positions of the largest form
    VIS_ANSELEM_IDENTITY = 32   // length of the identity map of form 0
};

// One element type.
struct vis_ANSElemRow
{
    const char* name;  // "SOLID185"; "" for unused numbers, " " for number 6
    signed char shape; // kit topology of the type
    signed char maxi;
    signed char maxj;
    signed char maxk;
    signed char nodes;
    signed char feature;
    signed char spec;
    signed char planar;     // 0 .. 4, or -1 .. -4 (KEYOPT(3) decides)
    signed char physics[5]; // structural, thermal, electric, magnetic, fluid: 0, 1 or 2 (options decide)
    signed char system;     // element system association: 0 none, -9 element-defined, -17 layered shells
    signed char flag;       // 1 for CONTAC48 and CONTAC49 (no element results of the usual layout)
};

// One degenerate form.
struct vis_ANSElemDegenRow
{
    signed char shape;
    signed char maxi;
    signed char maxj;
    signed char maxk;
    signed char count;                                // ANSYS positions
    signed char map[VIS_ANSELEM_MAXPOSITIONS];        // ANSYS position -> kit node
};

// Row k - 1 describes type k.
extern const vis_ANSElemRow vis_ANSElemTable[VIS_ANSELEM_MAXTYPE];
// Row f - 1 describes form f.
extern const vis_ANSElemDegenRow vis_ANSElemDegenTable[VIS_ANSELEM_NUMFORMS];

// The row of a type; the unused row outside 1 .. 300.
const vis_ANSElemRow* vis_ANSElemRowOf(int type);

// The type's name into a buffer of at least 9 characters.
void vis_ANSElemName(int type, char* name);
// The number of the first row whose name equals the text exactly (case-sensitive), 0 when
// none; also returned. The empty text finds the first unused row (76).
int vis_ANSElemLookup(const char* name, int* type);
void vis_ANSElemMaxType(int* n);

// The kit topology of an element of the type. A positive shape code of the caller replaces
// the row's topology: 1 line maxi 2 (2 nodes), 2 line maxi 3 (3), 6 triangle maxi 2 (3), 7
// quadrilateral maxi 2 (4), 8 triangle maxi 3 (6), 9 quadrilateral maxi 3 (8), any other a
// point of one node. Then the type's keyoptions change it: 110 and 136 with KEYOPT(2) = 1
// maxi 3 and 8 nodes; 111 with KEYOPT(2) = 1 maxi 3 and 20 nodes; 139 with KEYOPT(2) = 1
// maxi and nodes 32; 151 and 153 maxi and nodes 2 when KEYOPT(4) is not 0, else 3; 152 and
// 154 maxi 2 and 4 nodes when KEYOPT(4) is not 0, else maxi 3 and 8 nodes; 156 by KEYOPT(4):
// 0 maxi and nodes 3 with the surface flag, 1 the same 2 with the flag, 2 the same 3 without
// it; 183 and 213 with KEYOPT(1) = 1 a triangle, maxi 3, 6 nodes; 272 a hexahedron with
// maxj 0, maxk KEYOPT(2) and 4 x KEYOPT(2) nodes, 273 the same with 8 x KEYOPT(2) nodes.
// The surface flag is also set for 151 and 152 when KEYOPT(5) is 0. The node count of 272
// and 273 is computed in 64 bits and, when it leaves the int range, given as -1: callers
// check maxk and the count before they size anything by them.
void vis_ANSElemTopology(int type, const int* keyopts, int shapecode, int* shape, int* maxi, int* maxj,
                         int* maxk, int* nodes, int* surface);
// The row's feature; 3 (membrane) for SHELL181 and SHELL281 with KEYOPT(1) = 1.
void vis_ANSElemFeature(int type, const int* keyopts, int* feature);
// The row's spec; for COMBIN14: KEYOPT(2) 1 .. 8 gives 0, KEYOPT(2) 0 gives 1 with KEYOPT(3)
// 0 or 2 and 8 with KEYOPT(3) 1; other combinations the row's.
void vis_ANSElemSpec(int type, const int* keyopts, int* spec);
// The row's planar code when 0 or more; a negative one resolved from KEYOPT(3) (k3), 0 for
// any value not listed: -1: k3 0 or 3 give 2, 1 gives 3, 2 or 5 give 1; -2: k3 0 or 2 give
// 1, 1 gives 3; -3: k3 0 gives 1, 1 gives 3, 2 gives 2; -4: k3 0 gives 1, 1 gives 3.
void vis_ANSElemPlanar(int type, const int* keyopts, int* planar);
// The row's system code, -9 for types 13, 45, 53, 55, 70, 74, 84, 86 and 122 with
// KEYOPT(4) = 1, for 25, 42 and 83 with KEYOPT(1) = 1 and for 64 with KEYOPT(6) = 1.
void vis_ANSElemResultSys(int type, const int* keyopts, int* system);
void vis_ANSElemDofKinds(int type, int* structural, int* thermal, int* electric, int* magnetic, int* fluid);
// The row's result-layout flag, also returned.
int vis_ANSElemResultFlag(int type, int* flag);

// A form's topology (form 1 .. 12; zeros for another).
void vis_ANSElemDegenTopology(int form, int* shape, int* maxi, int* maxj, int* maxk);
// A form's position count and map; form 0 the identity of 32 positions. map holds 32 ints.
void vis_ANSElemDegenMap(int form, int* count, int* map);
// The form of a kit element of that topology for an element of the type: 0 when its shape
// is the row's, else the first form of equal shape, maxi, maxj and maxk, 0 when none.
void vis_ANSElemDegenFind(int shape, int maxi, int maxj, int maxk, int type, int* form);

// Point and linear elements among node ids where 0 marks an absent node: for a point the
// non-zero ids move to the front in their order and maxi becomes their number (the node
// count too); for another shape with maxi 3, when every id from the shape's corner count on
// (of the n given) is 0, maxi becomes 2 and the node count the corner count. Otherwise the
// node count is n.
void vis_ANSElemTrim(int shape, int n, int* ids, int* maxi, int* nodes);
// Missing midside nodes, for maxi 3 only: the node count becomes the shape's quadratic
// count (the given count when it lies between the corner count and that: the layered wedge
// and hexahedron of forms 11 and 12 hold fewer nodes); of the positions from the corner count to it, when all are 0 the element becomes
// linear (maxi 2, the corner count); when some are 0 the non-zero ones move forward in
// order and each zero position k adds bit 16 + k - corners to maxj. ids holds at least the
// quadratic count.
void vis_ANSElemMidside(int shape, int* nodes, int* maxi, int* maxj, int* ids);

// Node lists between ANSYS and kit order. Form 0 copies count ids (direction 0 ansys to
// kit, 1 back). With a form, direction 0 writes ansys id i to kit node map[i] when that node
// is no corner of the form's shape; a corner takes the first nonzero id of the positions that
// map to it (neither a 0 nor a later position overwrites it; kit entries nothing writes keep
// what they held); direction 1 gathers the form's positions
// from the kit list (the caller takes the form's count as the list's length).
void vis_ANSElemNodeMap(int direction, int form, int count, int* ansys, int* kit);
// The same for blocks of per-node doubles (a ANSYS order, b kit order): form 0 copies
// count blocks; with a form, over the form's positions direction 1 gathers (a block i from
// b block map[i]) and direction 0 scatters (b block map[i] from a block i).
void vis_ANSElemNodeDatadv(int direction, int form, int count, int block, double* a, double* b);

// Face numbers. Direction 0: ANSYS face f (1 .. 6) of an element of the type and form gives
// the kit kind (2 edge, 3 face) and number (0: no such face). Direction 1: kit kind and
// number give the ANSYS face (0: none).
void vis_ANSElemFaceNumber(int direction, int type, int form, int* face, int* kind, int* number);
// The positions within the kit face or edge that receive the ANSYS face values: count and
// order (at most 20 entries).
void vis_ANSElemFaceOrder(int type, int form, int kind, int number, int* count, int* order);
// Face values through that order: direction 0 scatters a (ANSYS) into b (kit face nodes),
// direction 1 gathers them back.
void vis_ANSElemFaceDatadv(int direction, int type, int form, int kind, int number, int block, double* a,
                           double* b);

// Per-node result blocks of `block` doubles from ANSYS node positions (count of them in src)
// into the kit element's node order (dst): with a form its map is walked, a kit node beyond
// the corners whose mask bit 16 + (node - corners) is set in maxj is missing and every later
// node moves one place down, and of repeated kit nodes only the first is copied; without a
// form positions 0 .. count - 1 are copied in order, the masked ones skipped and closed up.
// Kit nodes of a form are at most 20.
void vis_ANSElemNodeResults(int form, int corners, int maxj, int count, int block, const double* src, double* dst);
