#pragma once
// The constant tables of the FEMAP library: element topologies, element types, analysis
// types and output-vector titles, transcribed from the neutral-file format's own codes.

enum {
    VDM_FEMAP_NUMTOPOLOGY = 17,
    VDM_FEMAP_NUMELEMTYPE = 28,
    VDM_FEMAP_NUMANALYSIS = 15,
    VDM_FEMAP_NUMTITLES = 201,
    VDM_FEMAP_SLOTS = 20
};

// Kit shapes of the FEMAP list topologies (negative shapes).
enum {
    VDM_FEMAP_RIGIDLIST = -10,
    VDM_FEMAP_MULTILIST = -11
};

// A topology: kit shape (negative: a FEMAP list kind), order, node-order variant, and per
// node slot 1 .. 20 the 1-based position of its node in the element's kit node list (0:
// the topology has no such slot).
struct vdm_FEMAPTopoRow
{
    int code;
    int shape;
    int maxi, maxj, maxk;
    int variant;
    int slot[VDM_FEMAP_SLOTS];
};

// An element type: its 8-character name, class (association 0; negative: none) and
// sub-class (association 12).
struct vdm_FEMAPElemRow
{
    int type;
    const char* name;
    int elemclass;
    int subclass;
};

struct vdm_FEMAPAnalysisRow
{
    int type;
    int kind; // solution kind: 2, 6 frequency; 3 load factor; others time
};

// An output-vector title: kit result type, derived-quantity codes, the name text handed to
// the dataset definer, components of the dataset, this vector's component slot in it and
// its layer code (0 none, 1 .. 4 bar stress point, -1 bottom, -2 top, -3 middle).
struct vdm_FEMAPTitleRow
{
    const char* title;
    int rtype;
    int ncodes;
    int codes[4];
    const char* name;
    int ncomp;
    int slot;
    int layer;
};

// Lookups; null when the code has no row.
const vdm_FEMAPTopoRow* vdm_FEMAPTopoRowOf(int code);
const vdm_FEMAPElemRow* vdm_FEMAPElemRowOf(int type);
const vdm_FEMAPAnalysisRow* vdm_FEMAPAnalysisRowOf(int type);
// The rows in table order (count rows each).
const vdm_FEMAPTopoRow* vdm_FEMAPTopoRows(int* count);
const vdm_FEMAPElemRow* vdm_FEMAPElemRows(int* count);
const vdm_FEMAPAnalysisRow* vdm_FEMAPAnalysisRows(int* count);
const vdm_FEMAPTitleRow* vdm_FEMAPTitleRows(int* count);
