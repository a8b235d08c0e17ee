#pragma once
// The result-type table of universal files: what a universal result-type number (0 to
// 409) means in the kit's result vocabulary (kit/elements/results/vis_RType.h). The reader
// of universal files classifies the datasets it finds with it; the universal-file writer
// finds the number it writes for a kit result in the same rows. One table, shared by both.
//
// A row holds a kit result type (or none), up to two qualifier component codes (or none),
// an extra name text (or none), the values per entity the reader takes for that type and
// its strain type (0 none, 1 "Tensor", 2 "Engineering"). Rows without a kit result type
// stand for types the kit has no name for; three of them (36, 37, 40) still give the
// reader one value per entity.

enum {
    VDM_SDRCRESULT_NUMROWS = 410 // universal result types 0 .. 409
};

struct vdm_SDRCResultRow
{
    int rtype;        // kit result type, -1 none
    int comps[2];     // qualifier component codes, -1 none
    const char* text; // extra name text, null none
    int values;       // values per entity
    int strain;       // strain type
};

// The row of a universal result type; null outside 0 .. 409.
const vdm_SDRCResultRow* vdm_SDRCResultRowOf(int type);

// The qualifiers of a universal result type: the row's component codes (count 0, 1 or 2,
// the first code first) and its extra text (empty without one) into a buffer of at least
// 32 bytes; any number outside 0 .. 409 gives count 0 and an empty text.
void vis_SDRCLwtTypeInfo(int type, int* ncomp, int* comps, char* text);

// The universal result type of a kit result type with its components (count k, codes):
// the first row of that kit type without extra text whose components fit (k = 0: none;
// k = 1: its first code; k = 2: its two codes in order; k of 3 or more: any), else the first
// row of that kit type at all, else -1.
int vis_SDRCLwtTypeFind(int rtype, int ncomp, const int* comps);
