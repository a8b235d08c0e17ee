#pragma once
// The PERMAS element types: one constant row for each of the 225 element type names that the
// PERMAS library knows, with the kit topology it reads the type as, the kit element class
// (element association 0), the special-type number (association 12), the node-order variant
// of format 49 in vdm_ConnMap and the 2D flag (association 25). A type name not in the table
// is read as a point element of as many nodes as its data line lists.

enum { VDM_PERMAS_NUMELEMTYPES = 225 };

struct vdm_PERMASElemType
{
    const char* name;  // the PERMAS type name, upper case
    int shape;         // kit shape (kit/elements/shapes/vis_Shape.h)
    int maxi, maxj, maxk;
    int numnodes;      // the kit's node count of the topology
    int kind;          // kit element class
    int special;       // special-type number
    int map;           // node-order variant of format 49, 0 keeps the file's order
    int twod;          // 1 for the two-dimensional types
};

extern const vdm_PERMASElemType vdm_PERMAS_ElemTypes[VDM_PERMAS_NUMELEMTYPES];
