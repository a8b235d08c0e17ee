#pragma once
// The node-order maps of the formats, as the formats document them. Each row is one map of
// one shape (0 point .. 7 hexahedron) and variant (0..6): entry i is the position, in the
// format's node list, of the kit's node i. `count` is the number of kit nodes the map
// covers, `source` the length of the format's node list it reads: the same as `count`
// for a permutation, longer for a map that picks a subset of a format's degenerate
// higher-node element (ANSYS). Rows that a format does not list are the identity.
// An entry at or beyond `source` is read as the list's last position: the six-node
// quadrilateral of the VTK legacy format (variant 3) is documented with position 7 for its
// second midside node, which is position 5 of its six-node list.
// Read by vdm_ConnMapSetFormat; the tests check every row.

struct vdm_ConnMapRow
{
    int shape;
    int variant;
    int count;
    int source;
    const int* map;
};

// One format family: the library type codes that share its maps, and its rows.
struct vdm_ConnMapFormat
{
    const char* name;
    int ncodes;
    int codes[4];
    int nrows;
    const vdm_ConnMapRow* rows;
};

enum { VDM_CONNMAP_NUMFORMATS = 13 };

extern const vdm_ConnMapFormat vdm_ConnMapFormats[VDM_CONNMAP_NUMFORMATS];
