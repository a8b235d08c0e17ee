#pragma once
// Shape functions: for a point in an element's natural coordinates, the value of every
// node's shape function (N, one per node in local node order) and its derivatives by the
// natural coordinates (D, node-major: 1 per node on lines, (d/dr, d/ds) on surfaces,
// (d/dr, d/ds, d/dt) on solids).
//
// request: 0 values and derivatives, 1 values only, 2 derivatives only. The array a
// request does not ask for is never touched and may be null.
//
// Every evaluator returns the number of nodes written, the element's node count
// (vis_ShapeNumNode). It returns 0 and writes nothing for a request other than 0..2, a
// null array that the request asks for, and any form whose functions are not defined:
// shape codes outside the entry point's shapes, serendipity orders other than 2..4,
// Lagrange directions outside 2..4 nodes, layers outside 1..4, collapsed tetrahedra and
// pyramids with fewer nodes than the full form, a masked element larger than the working
// arrays (16 nodes on surfaces, 64 on solids), and polygon points on a side the polygon
// does not have. So a caller whose arrays hold vis_ShapeNumNode entries is never written
// past, whatever topology a file gave it.
//
// Pure functions: no state, no allocation, no report; re-entrant. The fv twins take and
// return floats, the dv twins doubles, and agree to single precision.

// The one-dimensional Lagrange functions of n = 1..4 nodes equally spaced on -1..1, in that
// order (a 3-node line has its middle node second). One node gives N = 1, D = 0.
int vis_ShapeFunLagrange1Dfv(int request, int n, float x, float* N, float* D);
int vis_ShapeFunLagrange1Ddv(int request, int n, double x, double* N, double* D);
// A line element: maxi 0 the 2-node line, else the Lagrange functions of maxi nodes.
int vis_ShapeFun1Dfv(int request, int maxi, float x, float* N, float* D);
int vis_ShapeFun1Ddv(int request, int maxi, double x, double* N, double* D);
// The 2-node line.
void vis_ShapeFunLine2fv(int request, float x, float* N, float* D);

// Surface elements: Triangle (2), Quadrilateral (3) and Polygon (8) in every form of the
// shape model, with an edge mask in the high word of maxj. point: (r, s); on a Polygon
// (rho, sigma) with rho 0 at the centre and 1 on the boundary and sigma = 10 * side +
// position along the side (0..1), the derivatives being those of the side's triangle.
int vis_ShapeFun2Dfv(int request, int shape, int maxi, int maxj, const float point[2], float* N, float* D);
int vis_ShapeFun2Ddv(int request, int shape, int maxi, int maxj, const double point[2], double* N, double* D);
// Solid elements: Tetrahedron (4), Pyramid (5), Pentahedron (6) and Hexahedron (7), point
// (r, s, t).
int vis_ShapeFun3Dfv(int request, int shape, int maxi, int maxj, int maxk, const float point[3], float* N,
                     float* D);
int vis_ShapeFun3Ddv(int request, int shape, int maxi, int maxj, int maxk, const double point[3], double* N,
                     double* D);

// In place: the functions of the element without its edge mask (N and D hold the unmasked
// node count, D with ncomp = 1..3 components per node) become those of the masked element.
// On each masked edge of three nodes half of the middle node's function goes to each end
// (an edge of four nodes just loses its two inner nodes); then the surviving nodes move to
// their positions in the masked node list. Returns the masked node count; 0, with nothing
// changed, for shapes other than 1..7, orders above 4 and more than 64 unmasked nodes.
int vis_ShapeFunMaskfv(int request, int shape, int maxi, int maxj, int maxk, float* N, int ncomp, float* D);
int vis_ShapeFunMaskdv(int request, int shape, int maxi, int maxj, int maxk, double* N, int ncomp, double* D);
