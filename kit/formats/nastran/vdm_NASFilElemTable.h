#pragma once
// The Nastran element table: one constant row for each of the 148 element kinds that the
// Nastran libraries know (bulk-data cards, OUTPUT2 and XDB element records), indexed by the
// element code 0 .. 147. The bulk-data handlers pass the code of their card, the element
// builder (vdm_NASFil_DefElem) reads the kit topology, class, subclass and element system
// of the row, and the result readers find a row by its record code and producer variant.
// The element code is stored with every element (element association 8), so the order of
// the rows is part of the stored data and never changes.
//
// Texts keep the widths the rows were written with: card and property names are blank
// padded to 8 characters, except the card names of codes 90, 92, 94 and 96 ("CPLSTN4  ",
// nine characters), CBUSH1DNL (nine) and the property names "PSOLID " (seven) of codes 74
// to 77; a missing name is "".

enum {
    VDM_NASFIL_NUMELEMROWS = 148,
    VDM_NASFIL_ELEMPROPS = 4 // property card names per row
};

// Element classes (element association 0) that the bulk-data reader tests.
enum {
    VDM_NASFIL_KIND_SOLID = 1,   // also the plane and axisymmetric elements
    VDM_NASFIL_KIND_SHELL = 2,
    VDM_NASFIL_KIND_BEAM = 4,
    VDM_NASFIL_KIND_SPRING = 9,
    VDM_NASFIL_KIND_MASS = 13,
    VDM_NASFIL_KIND_BOUNDARY = 14
};

struct vdm_NASFilElemRow
{
    const char* card;  // the card name
    const char* xdb;   // the XDB entity name of the kind, "" for none
    const char* props[VDM_NASFIL_ELEMPROPS]; // the property cards the kind accepts
    int shape;         // kit shape (kit/elements/shapes/vis_Shape.h); maxk is always 0
    int maxi;          // 0 or 2 linear, 3 quadratic; 1 a one-node point
    int maxj;          // 3 with maxi 3: the 9-node Lagrange quadrilateral
    int kind;          // element class (association 0)
    int special;       // subclass (association 12)
    int twod;          // 0, or 1 plane strain, 2 plane stress, 3 axisymmetric
    int variant;       // node-order variant of the format's vdm_ConnMap (0, 1, 2)
    int csys;          // default element system code (association 4), 0 none
    int code;          // the record code of the kind in the result tables
    int words;         // the default entry length of such a record, in words
    int producer;      // 0 every producer variant, else the only one the row applies to
};

extern const vdm_NASFilElemRow vdm_NASFil_ElemTable[VDM_NASFIL_NUMELEMROWS];

// The row of an element code; null outside 0 .. 147.
const vdm_NASFilElemRow* vdm_NASFil_ElemRow(int code);
