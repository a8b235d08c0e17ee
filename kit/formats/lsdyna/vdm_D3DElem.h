#pragma once
// What the LS-DYNA libraries share about elements: the rule by which an eight-node solid or
// a shell record with repeated nodes stands for a smaller shape. Both the state databases
// and the keyword decks store tetrahedra, wedges and triangles this way.

enum { VDM_D3DELEM_SOLID = 1, VDM_D3DELEM_SHELL = 2 };

// Decides the shape of a record of eight node numbers s1 .. s8 (nodes[0] .. nodes[7]) and
// rearranges the nodes, in place, into the kit's order of that shape:
//   - shell kind: s3 = s4 is a triangle, whose midside nodes s5, s6, s7 (when s5 is not 0)
//     move to the places of s4, s5, s6; otherwise a quadrilateral;
//   - solid kind: s4 = s5 = s6 = s7 = s8 is a tetrahedron of s1 .. s4; otherwise s5 = s6
//     and s7 = s8 a wedge of s4, s3, s7, s1, s2, s5; otherwise a hexahedron.
// Any other kind leaves the nodes and gives the shape -1.
void vdm_D3DElemShape(int kind, int* shape, int* nodes);
