/*
 * Classifies an eight-node record by its repeated node numbers and rewrites the nodes in place
 * into the kit's order for that shape, so the array must be writable and hold at least eight ints.
 */
#include "kit/formats/lsdyna/vdm_D3DElem.h"

#include "kit/elements/shapes/vis_Shape.h"

void vdm_D3DElemShape(int kind, int* shape, int* nodes)
{
    int* s = nodes;
    if (kind == VDM_D3DELEM_SHELL) {
        if (s[2] != s[3]) {
            *shape = VIS_SHAPE_QUAD;
            return;
        }
        *shape = VIS_SHAPE_TRI;
        // The midside nodes move down one place because the collapsed fourth corner drops out; a
        // zero s5 means there are none.
        if (s[4] != 0) {
            const int mid[3] = {s[4], s[5], s[6]};
            s[3] = mid[0];
            s[4] = mid[1];
            s[5] = mid[2];
        }
        return;
    }
    if (kind != VDM_D3DELEM_SOLID) {
        *shape = VIS_SHAPE_NONE;
        return;
    }
    if (s[3] == s[4] && s[4] == s[5] && s[5] == s[6] && s[6] == s[7]) {
        *shape = VIS_SHAPE_TET;
        return;
    }
    // For example, nodes {1,2,3,4,5,5,6,6} become the wedge 4,3,6,1,2,5.
    if (s[4] == s[5] && s[6] == s[7]) {
        const int wedge[6] = {s[3], s[2], s[6], s[0], s[1], s[4]};
        for (int k = 0; k < 6; ++k)
            s[k] = wedge[k];
        *shape = VIS_SHAPE_WED;
        return;
    }
    *shape = VIS_SHAPE_HEX;
}
