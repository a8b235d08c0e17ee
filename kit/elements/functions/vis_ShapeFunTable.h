#pragma once
// Node tables of the serendipity shape-function families (internal to the element
// library). Rows hold the node's natural coordinates in thirds (3 stands for 1, 1 for 1/3)
// and its kind: 0 a corner, 1 + d a node inside an edge running along natural direction d.

extern const signed char vis_Quad8Nodes[8][3];
extern const signed char vis_Quad12Nodes[12][3];
extern const signed char vis_Hex20Nodes[20][4];
extern const signed char vis_Hex32Nodes[32][4];
// The 21-node pyramid's layers (12-node quadrilateral at t = -1, linear quadrilateral
// corners at t = -1/3 and at t = 1/3, apex) to its node order.
extern const int vis_Pyr21Map[21];

// A table coordinate: 0, +-1, or +-third (the value a family uses for 1/3).
template <typename T>
inline T vis_TableCoord(int thirds, T third)
{
    return thirds == 3 ? T(1) : thirds == -3 ? T(-1) : static_cast<T>(thirds) * third;
}
