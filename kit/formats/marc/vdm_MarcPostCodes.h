#pragma once
// The Marc post codes. An element post code names one value per integration point (and
// layer) of an element result; consecutive codes that differ only by their component form
// one quantity (its base code). A nodal post code names a quantity per node; the two codes
// of a six-value quantity (displacements and rotations ...) are joined through the
// second's partner code. Codes the tables do not hold are quantities of their own (result
// type 28, "PostCode%d" or "UserVariable%d").

enum { VDM_MARC_NUMELEMCODES = 351, VDM_MARC_NUMNODECODES = 44 };

struct vdm_MarcElemCode
{
    int code;
    int rtype;         // kit result type
    int nqual;         // qualifier (component) codes in the name
    int qual[2];       // -1: none
    const char* label; // bracketed text of the name; null: none
    int nvals;         // values per point of the quantity
    int base;          // the quantity's first code
    int comp;          // the code's component in the quantity (from 1)
    int complex;       // 0 none, 1 real part, 3 imaginary part
    int stored;        // values stored per point when other than nvals (0: nvals)
};

struct vdm_MarcNodeCode
{
    int code;
    int rtype;
    int nqual;
    int qual[2];
    const char* label;
    int nvals;   // 6 the halves of a six-value quantity, 3 fixed vectors, 0 from the file
    int partner; // the code whose quantity this one completes as values 4 to 6 (0: none)
};

// Ascending by code.
extern const vdm_MarcElemCode vdm_MarcElemCodes[VDM_MARC_NUMELEMCODES];
extern const vdm_MarcNodeCode vdm_MarcNodeCodes[VDM_MARC_NUMNODECODES];

// The row of a code; null when the table has none.
const vdm_MarcElemCode* vdm_MarcElemCodeRow(int code);
const vdm_MarcNodeCode* vdm_MarcNodeCodeRow(int code);
