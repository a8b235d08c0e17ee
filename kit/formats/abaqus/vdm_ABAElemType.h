#pragma once
// Abaqus element types. One constant table of 215 rows classifies every element type name
// that the Abaqus libraries know: its kit topology (kit/elements/shapes/vis_Shape.h), its element
// class, specialisation, two-dimensional form, node-order variant (vdm_ConnMap, format codes
// 8, 9 and 13), element-system code and physics family. The row index is what the libraries
// store with every element (element association 8), so the order of the rows is part of
// the stored data and never changes.
//
// Names are matched as prefixes in table order: a type name takes the first row whose name
// is its leading part ("C3D8R" the row "C3D8"; "C3D15V" its own row, which comes before
// "C3D15"). The result-file library takes the last row, "UNKNOWN", for a name no row
// matches; the input-deck library refuses such a name. The output-database writers go the
// other way, from a kit topology and class to a type name (vdm_ABALib_ElemTypeName).

// Element association types the Abaqus libraries write beside the kit's own
// (kit/model/connect/vis_Connect.h: 0 class, 3 part, 4 system, 10 user id).
enum {
    VDM_ABA_ASSOC_EXTTYPE = 8,   // row index of the element-type table
    VDM_ABA_ASSOC_FEASPEC = 12,  // the row's specialisation
    VDM_ABA_ASSOC_FEATWOD = 25,  // the row's two-dimensional form, when not 0
    VDM_ABA_ASSOC_EXTNAMEA = 31, // type name characters 1-4 as an int, in memory order
    VDM_ABA_ASSOC_EXTNAMEB = 32, // characters 5-8
    VDM_ABA_ASSOC_RELEASE = 41   // released freedoms of a beam's ends (input decks)
};

enum {
    VDM_ABAELEMTYPE_NUMROWS = 215,
    VDM_ABAELEMTYPE_UNKNOWN = 214, // "UNKNOWN": a point element of class 10
    VDM_ABAELEMTYPE_NAMELEN = 8    // characters of a type name that are compared
};

struct vdm_ABAElemTypeRow
{
    const char* name; // the name or its leading part, at most 8 characters
    int shape;        // kit shape code
    int maxi;
    int maxj;         // above 0xFFFF: the high 16 bits mask edges without midside nodes
    int maxk;
    int featype;      // element class: 1 solid, 2 shell, 3 membrane, 4 beam, 5 truss, ...
    int feaspec;      // 0, 1, 2 (continuum shells), 3, 6, 42 (GK families), 43 (COH families)
    int featwod;      // 0 none, 1 plane strain, 2 plane stress, 3 axisymmetric
    int variant;      // node-order variant
    int csysid;       // element system code: 0, -3, -22 or -23
    int physics;      // family code, compared only by the reverse lookup
};

// The row of an index 0 .. 214; null outside.
const vdm_ABAElemTypeRow* vdm_ABAElemTypeGetRow(int index);

// The index of the first row whose name is a prefix of the type name, comparing at most
// the name's first 8 characters (a shorter name ends at its NUL); -1 when no row matches.
int vdm_ABAElemTypeFind(const char* typeName);

// The reverse lookup: the name of the first row equal in shape, maxi, maxj, maxk, class,
// two-dimensional form and physics, blank padded to 8 characters and NUL terminated (name
// holds 9 bytes), and the row's node-order variant; "UNKNOWN " and -1 when no row is
// equal. Before comparing, maxi 0 counts as 2 for shapes 1 to 7 (on both sides); the given
// form 0 becomes 2 (plane stress) for class 1 with shape 2 or 3 and for class 2 with
// shape 1; the given physics 2 with class 4 looks for class 5.
void vdm_ABALib_ElemTypeName(int shape, int maxi, int maxj, int maxk, int physics, int featype, int featwod,
                             char* name, int* variant);
