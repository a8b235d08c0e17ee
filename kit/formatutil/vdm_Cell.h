#pragma once
// Classification of polyhedral cells from their faces, for formats that describe volume
// cells only by the faces around them (Fluent, CGNS NFACE, Tecplot face-based zones).
// The faces of a cell are added one by one; a cell whose faces make a tetrahedron, pyramid,
// wedge or hexahedron becomes that shape, one whose faces are edges a triangle,
// quadrilateral or polygon, anything else a polyhedron, with the length of the node
// stream that the kit's polygon or polyhedron needs.
//
// The caller keeps, per cell, an 8-byte record (zero-filled before the first face) and 20
// integers of node store (the node ids of the cell's first five faces); cell c (from 1) uses
// record bytes 8(c-1) .. 8(c-1)+7 and store entries 20(c-1) .. 20(c-1)+19.
//   bytes 0..5  node counts of the first six faces (0 = none); once the cell is a polygon
//               or polyhedron bytes 0..3 hold the running stream length (native int)
//   byte 6      0 collecting, 8 polygon (its faces are edges), 9 polyhedron; after
//               vdm_CellFinish the shape code: 2 triangle, 3 quadrilateral, 4 tetrahedron,
//               5 pyramid, 6 wedge, 7 hexahedron, 8 polygon, 9 polyhedron
//   byte 7      number of distinct nodes seen
// After vdm_CellFinish bytes 0..3 hold the stream length: 0 for the standard shapes, the
// edge count + 1 for a polygon, the sum over faces of (node count + 1) for a polyhedron.
// Lengths stop growing at INT_MAX. Nothing is allocated or reported.

enum { VDM_CELL_RECORD = 8, VDM_CELL_STORE = 20 };

// Adds a face of n node ids to cell c; faces of no nodes are passed over.
void vdm_CellAddFace(int* store, unsigned char* cells, int c, int n, const int* ids);
// The shape code (byte 6) and stream length (bytes 0..3) of cell c.
void vdm_CellInq(const unsigned char* cells, int c, int* shape, int* length);
// Decides the shape of cells 1..n.
void vdm_CellFinish(int* store, unsigned char* cells, int n);
// The shape code and stream length of one cell from all of its faces at once (face k has
// counts[k] node ids at faces[k]): the same as adding the faces in order to a fresh record
// and finishing it, but cells of up to six triangles and quadrilaterals are told apart
// from one look at each node.
void vdm_CellClassify(int nfaces, const int* counts, const int* const* faces, int* shape, int* length);
