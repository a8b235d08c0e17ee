#pragma once
// Loads, constraints and rigid elements of an OUTPUT2 file (GEOM3 and GEOM4 blocks): load
// cases, restraint cases and multipoint-constraint cases keyed by set id, which the model
// build turns into LOAD, REST and MPC datasets. Rigid elements go into the connectivity
// like the elements of GEOM2.
struct vdm_NASLib;
struct vis_RCase;
struct vsy_HashTable;

struct vdm_NASCases
{
    vsy_HashTable* loads;  // vis_LCase by load set id
    vsy_HashTable* spcs;   // vis_RCase by constraint set id (0: constraints without a set)
    vsy_HashTable* mpcs;   // vis_MCase by constraint set id
    // Flagged constraints (codes 193, 194): slot 3 serves the response tables of code 6,
    // slot 2 those of code 5, slot 0 any other flag. Not defined as datasets.
    vis_RCase* slots[4];
    int geom3read;         // the first GEOM3 block was read: later ones are passed over
    int geom4read;         // the first GEOM4 block was read: later ones add constraints only
    int machineprec;       // parameter OMACHPR = YES: rigid entries are realigned
};

// The library's cases, created when first asked for; null when memory runs out (the
// library's error code is then set).
vdm_NASCases* vdm_NASLib_Cases(vdm_NASLib* lib);
void vdm_NASCasesEnd(vdm_NASCases* cases);

// GEOM3: concentrated forces and moments, gravity. Passed over once GEOM3 was read or while
// no nodes or elements are known (the block still counts as read).
void vdm_NASLib_ReadGEOM3(vdm_NASLib* lib, int* eof);
// GEOM4: constraint lists, set unions, constraints with values, multipoint constraints,
// rigid elements and flagged constraints.
void vdm_NASLib_ReadGEOM4(vdm_NASLib* lib, int* eof);
// The LOAD, REST and MPC datasets of the cases, in set-id order (at the model build).
void vdm_NASLib_DefCases(vdm_NASLib* lib);
