/*
 * Picks an element's degenerate form by comparing node entries at fixed zero-based positions.
 * Three shape-and-count cases are decided first, whatever the routine. Only after them does the
 * routine's feature from vis_ANSElemFeature choose which comparison rules apply. The Same
 * overloads test two to four entries for equality, and TwentyNodes and Quadrilateral hold rules
 * shared by several features.
 */
#include "kit/formats/ansys/vdm_ANSLibDegenerate.h"

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

bool Same(const int* n, int a, int b)
{
    return n[a] == n[b];
}

bool Same(const int* n, int a, int b, int c)
{
    return n[a] == n[b] && n[b] == n[c];
}

bool Same(const int* n, int a, int b, int c, int d)
{
    return n[a] == n[b] && n[b] == n[c] && n[c] == n[d];
}

// top means both the corner face 4 .. 7 and the midside ring 12 .. 15 collapsed; without it, and
// without 6, 7 and 14 equal, a brick with 2 = 3 stays form 0.
int TwentyNodes(const int* n)
{
    const bool top = Same(n, 4, 5, 6, 7) && Same(n, 12, 13, 14, 15);
    if (Same(n, 2, 3) && Same(n, 18, 19))
        return top ? 5 : Same(n, 6, 7, 14) ? 9 : 0;
    return top ? 7 : 0;
}

// Quadrilaterals of four or eight nodes.
int Quadrilateral(int count, const int* n)
{
    // Only counts 4 and 8 can match, so a six-node quadrilateral reaching here gives 0 even with
    // repeated nodes.
    if (count == 4 && Same(n, 2, 3))
        return 2;
    if (count == 8 && Same(n, 2, 3, 6))
        return 3;
    return 0;
}

} // namespace

void vdm_ANSLib_DegenerateForm(int routine, const int* keyopts, int shape, int* form, int n, const int* nodes)
{
    *form = 0;
    if (shape == VIS_SHAPE_LINE && n == 3) {
        *form = 1;
        return;
    }
    if (shape == VIS_SHAPE_QUAD && n == 6) {
        *form = 10;
        return;
    }
    if (shape == VIS_SHAPE_HEX && n == 16) {
        *form = Same(nodes, 2, 3, 10) && Same(nodes, 6, 7, 14) ? 11 : 12;
        return;
    }
    // feature starts at 0 and lands in the default case if the lookup leaves it unset, giving form
    // 0.
    int feature = 0;
    vis_ANSElemFeature(routine, keyopts, &feature);
    switch (feature) {
    case 1:
        if (shape == VIS_SHAPE_QUAD)
            *form = n == 20 ? TwentyNodes(nodes) : Quadrilateral(n, nodes);
        else if (n == 8 && Same(nodes, 2, 3))
            *form = Same(nodes, 4, 5, 6, 7) ? 4 : Same(nodes, 6, 7) ? 8 : 0;
        else if (n == 8)
            *form = Same(nodes, 4, 5, 6, 7) ? 6 : 0;
        else if (n == 20)
            *form = TwentyNodes(nodes);
        break;
    case 2:
    case 3:
        *form = Quadrilateral(n, nodes);
        break;
    case 6:
        *form = n == 4 && Same(nodes, 2, 3) ? 2 : 0;
        break;
    case 14:
        if (shape == VIS_SHAPE_QUAD)
            *form = Quadrilateral(n, nodes);
        break;
    default:
        break;
    }
}
