#pragma once
// The Marc element types and integration rules. A Marc element type (1 .. 243) gives the
// kit shape (-1 for the types Marc does not define), topology, element kind, the
// two-dimensional formulation, the node-order map of format 27 (-1: the first and fourth
// connectivity positions), the integration rule and the coordinate-system association
// value. An integration rule gives the shape it belongs to, its code (1 Gauss points, 2
// points at the nodes; 0, 30, 31 and negative codes have no extrapolation), its number of
// points and the order in which the file's point rows map to the kit's points.

enum {
    VDM_MARC_NUMTYPES = 243,
    VDM_MARC_NUMRULES = 37,
    VDM_MARC_MAXRULEPOINTS = 28 // the most points a rule has
};

struct vdm_MarcElemType
{
    int shape;
    int maxi;
    int maxj;
    int maxk;
    int kind;
    int twod;
    int map;
    int rule;
    int csys;
};

struct vdm_MarcRule
{
    int shape;
    int code;
    int points;
    const int* order; // kit point k is the file's row order[k]; null: the file's order
};

// Indexed by Marc element type (row 0 is no element).
extern const vdm_MarcElemType vdm_MarcElemTypes[VDM_MARC_NUMTYPES + 1];
extern const vdm_MarcRule vdm_MarcRules[VDM_MARC_NUMRULES];
