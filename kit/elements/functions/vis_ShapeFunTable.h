#pragma once
// Node tables of the serendipity shape-function families (internal to the element
// library). Rows hold the node's natural coordinates and its kind: 0 a corner, 1 + d a node
// inside an edge running along natural direction d.

extern const double vis_Quad8Nodes[8][3];
extern const double vis_Quad12Nodes[12][3];
extern const double vis_Hex20Nodes[20][4];
// The cubic hexahedron's interior edge positions are 1/3 in double precision and 0.333333
// rounded to float in single precision.
extern const double vis_Hex32Nodesdv[32][4];
extern const float vis_Hex32Nodesfv[32][4];
// The 21-node pyramid's layers (12-node quadrilateral at t = -1, linear quadrilateral
// corners at t = -1/3 and at t = 1/3, apex) to its node order.
extern const int vis_Pyr21Map[21];
