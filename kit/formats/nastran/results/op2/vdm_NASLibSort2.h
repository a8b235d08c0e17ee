#pragma once
// The history and special result tables of OUTPUT2 files: tables sorted by entity (SORT2: one
// data part per element or grid point, one entry per time, frequency or step), random
// response functions, modal and panel contributions, the buckling arc-length history and
// the acoustic power. Their scanners define history datasets (names beginning "HIST.")
// with the step, abscissa ("HIST.TIME.T:%d", "HIST.FREQUENCY.T:%d", ...) and entity index
// datasets they link to ("Link.Index", "Link.Step", "Link.Time" ...), each with a locator
// (vdm_NASLoc.h). Equal step, abscissa and index lists share one dataset.
//
// IDENT words are numbered from 1 as in vdm_NASLibScan.h; entry words from 1 (word 1 the
// entity or step word).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vdm_Dataset;
struct vdm_NASLib;
struct vdm_NASLoc;
struct vsy_Dictionary;
struct vis_IdTran;

// What the history scanners keep across the tables of one open (owned by the scan state).
struct vdm_NASHist
{
    vsy_Dictionary* steps;     // "HIST.STEP.T:%d" -> vsy_IntVec
    vsy_Dictionary* times[9];  // by link kind (4 and 7 share the numbering): "HIST.TIME.T:%d" ... -> vsy_DblVec
    vsy_Dictionary* comps;     // "COMP.N:%d", "COMP.EN:%d" -> vsy_IntVec
    int stepcount;
    int timecount[9];
    int compcount;
    // Element types by element index that the SORT2 stress and force tables met (null until
    // one did): the random response functions of elements need them.
    int* stresstypes;
    int* forcetypes;
    int numtypes;              // elements of both lists
};

// Frees the state and everything it holds (null allowed).
void vdm_NASHistEnd(vdm_NASHist* hist);

// The scanners, called by the data-block walk of the open with the 8-character block name.
// SORT2 element tables (element table kinds 2 and 9 with their result family; kind 17 the
// grid point force balance "OGPFB2").
void vdm_NASLib_ScanElemHist(vdm_NASLib* lib, const char* name, int tablekind, int family);
// SORT2 grid-point tables (pass 0; pass 1 the fluid points of a model with acoustic elements).
void vdm_NASLib_ScanNodeHist(vdm_NASLib* lib, int pass, const char* name);
// "AUTO" and "PSDF": random response functions of grid points, element stresses and forces.
void vdm_NASLib_ScanRandomHist(vdm_NASLib* lib, const char* name);
// Modal contributions ("OUGMC1", "OQGMC1"; SORT2 "OUGMC2", "OQGMC2").
void vdm_NASLib_ScanModalContrib(vdm_NASLib* lib, const char* name);
void vdm_NASLib_ScanModalContribHist(vdm_NASLib* lib, const char* name);
// Panel and grid participation ("OUGPC1" ...; SORT2 "OUGPC2", "OUGRC2", "OUGGC2").
void vdm_NASLib_ScanPanelContrib(vdm_NASLib* lib, const char* name);
void vdm_NASLib_ScanPanelContribHist(vdm_NASLib* lib, const char* name);
// "OBCKL": load factors over the arc length.
void vdm_NASLib_ScanLoadFactorHist(vdm_NASLib* lib, const char* name);
// "OACPWR2": acoustic power over frequency.
void vdm_NASLib_ScanAcousticPower(vdm_NASLib* lib, const char* name);

// The step, abscissa and component datasets of the history scanners (identifiers 5101 to
// 5104): 1 when the dataset was one of them (its values written or, for a wrong length, the
// library's error set), 0 otherwise.
int vdm_NASLib_ReadHistModel(vdm_NASLib* lib, int id, const char* name, void* values, std::int64_t length);
// The values of a history or special dataset whose kind has no reader of its own (-12
// grid point force contributions, -15 composite ply histories over the sections of sects,
// -17 and -18 element random response functions, -61,
// -67, 5108, 5110, 5111 and 5113): 1 when the kind is one of these. values: total floats
// (pairs counted once for complex data), prefilled.
int vdm_NASLib_ReadHistValues(vdm_NASLib* lib, vdm_NASLoc* loc, float* values, std::int64_t total, int floats,
                              vis_IdTran* sects);
