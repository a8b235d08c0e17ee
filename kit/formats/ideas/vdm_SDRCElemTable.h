#pragma once
// The element descriptor table of universal files: an element's FE descriptor (1 to 196)
// gives its kit topology, its element kind, its planar kind, its universal-file node-order
// map and the value of its element coordinate-system association. Descriptors the table
// does not list have shape Point, maxi 0, kind 0 and every other column 0; maxj is 0 in
// every row.
enum {
    VDM_SDRCELEM_NUMROWS = 196, // descriptors 1 .. 196
    VDM_SDRCELEM_MAXDESCRIPTOR = 196
};

// Element kinds (the kit's element classes) that the table uses.
enum {
    VDM_SDRCELEM_SOLID = 1,
    VDM_SDRCELEM_SHELL = 2,
    VDM_SDRCELEM_MEMBRANE = 3,
    VDM_SDRCELEM_BEAM = 4,
    VDM_SDRCELEM_TRUSS = 5,
    VDM_SDRCELEM_GAP = 7,
    VDM_SDRCELEM_SPRING = 9,
    VDM_SDRCELEM_RIGID = 10,
    VDM_SDRCELEM_CONSTRAINT = 11,
    VDM_SDRCELEM_MASS = 13
};

struct vdm_SDRCElemRow
{
    int shape; // 0 Point, 1 Line, 2 Triangle, 3 Quadrilateral, 4 Tetrahedron, 5 Pyramid,
               // 6 Pentahedron, 7 Hexahedron
    int maxi;
    int maxj;
    int maxk;
    int kind;   // element kind
    int planar; // 1 plane strain, 2 plane stress, 3 axisymmetric
    int map;    // node-order map (variant of vdm_ConnMap, format code 14)
    int csys;   // element coordinate-system association
};

// The row of a descriptor: 0 or less counts as 1; null above 196.
const vdm_SDRCElemRow* vdm_SDRCElemRowOf(int descriptor);
