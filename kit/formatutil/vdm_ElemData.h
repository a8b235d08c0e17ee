#pragma once
// Element data in the kit's node order: format libraries that list the nodes of quadratic
// elements corners first, or give element-node values at the corners only, put them into
// the kit's order here.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vis_Connect;
struct vis_IdTran;

// The nodes of a quadratic serendipity element of the shape (6-node triangle ... 20-node
// hexahedron), given as its corners followed by one midside node per edge in edge order,
// into the kit's node order: destination k = source[map[k]]. Other shapes are copied as
// they are (vis_ShapeNumNode nodes).
void vdm_ElemNodeReorder(int shape, const int* source, int* destination);
// One element's values, c per node: the corner values come first, corner by corner in
// corner order; afterwards the values of every node of the element (shape, maxi, maxj) in
// the kit's node order, the corners where they belong and every other node filled from
// the corners by linear interpolation (computed in double precision; a magnitude of at
// most 1e-37 becomes 0). The array holds c values for every node of the element.
void vdm_ElemDataReorder(int shape, int maxi, int maxj, int c, float* values);
// Where each element's values start in a dataset of sectioned element data: for i = 1 ..
// count, element e (the list's id of i, or i without a list) takes s x m x nvals values,
// s the number of sections of its packed section word (the id of e in `sections`, the
// low 24 bits; 1 without a section translation), m 1 (kind 0, per element), its node
// count (kind 2) or its integration points (kind 3). Entry i of the emptied `offsets` gets
// the running sum before element e. A sum beyond the int range is refused
// (SYS_ERROR_OVERFLOW "offset= %lld"); the entries before it are kept.
void vdm_ElemDataOffsets(vis_IdTran* sections, vis_IdTran* list, int count, int kind, vis_Connect* connect,
                         int nvals, vis_IdTran* offsets);
