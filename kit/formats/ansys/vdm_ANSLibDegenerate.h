#pragma once
// The degenerate forms of ANSYS elements: bricks and quadrilaterals whose repeated nodes
// make them tetrahedra, pyramids, wedges and triangles, told from the element's routine,
// keyoptions, kit shape, node count and node list. Shared by the ANSYS readers; the forms'
// topologies and node maps are those of the element type table (vis_ANSElemDegenTable,
// kit/writers/ansys/vis_ANSElem.h). A pure function.

// The form 0 .. 12 (0: the element's own topology) of an element of the routine (keyopts:
// entry k holds KEYOPT(k)) whose shape is s and whose n nodes (node numbers, in the file's
// order) are nodes[0 .. n - 1]. The element's class is the type table's feature (3 for the
// membranes of SHELL181 and SHELL281). In this order:
//   s line, n 3: 1; s quadrilateral, n 6: 10; s hexahedron, n 16: 11 when N2 = N3 = N10 and
//   N6 = N7 = N14, else 12.
//   class 1, s quadrilateral: n 4 with N2 = N3: 2; n 8 with N2 = N3 = N6: 3; n 20: the
//   20-node rule.
//   class 1, another shape: n 8: N2 = N3: 4 when N4 .. N7 are equal, else 8 when N6 = N7;
//   N2 and N3 differ: 6 when N4 .. N7 are equal. n 20: the 20-node rule.
//   the 20-node rule: N2 = N3 and N18 = N19: 5 when N4 .. N7 and N12 .. N15 are equal, else
//   9 when N6 = N7 = N14; otherwise 7 when N4 .. N7 and N12 .. N15 are equal.
//   class 2 or 3, and class 14 with s quadrilateral: n 4 with N2 = N3: 2; n 8 with N2 = N3 =
//   N6: 3. class 6: n 4 with N2 = N3: 2.
// Anything else is 0.
void vdm_ANSLib_DegenerateForm(int routine, const int* keyopts, int shape, int* form, int n, const int* nodes);
