#pragma once
// Superelements of an OUTPUT2 model: the grid groups and placement records of GEOM1, the
// superelement elements of the parent that stand for them, and the placement of a member
// library's part inside its parent.
struct vdm_NASLib;

// The group of superelement seid: made when missing, emptied when `empty` and it exists.
// false when it cannot be stored (the library's error is set).
bool vdm_NASLib_SuperGroup(vdm_NASLib* lib, int seid, bool empty);
// Appends a grid id to the group of seid (made when missing).
bool vdm_NASLib_SuperAddGrid(vdm_NASLib* lib, int seid, int grid);
// A placement record: superelement id, three grids of the superelement, three grids of the
// parent that coincide with them.
bool vdm_NASLib_SuperAddPlace(vdm_NASLib* lib, const int record[7]);
// The number of groups and of placement records.
int vdm_NASLib_SuperNumGroups(const vdm_NASLib* lib);
int vdm_NASLib_SuperNumPlaces(const vdm_NASLib* lib);
// One element per group (before the model build): shape 0 over the group's grids, class 15,
// the property "SUPER" of its id.
void vdm_NASLib_SuperElems(vdm_NASLib* lib);
// In a member library (at its model build, once the parent's properties are resolved): the
// translation, the superelement's first point and the rotation that place the part in its
// parent, as values 127, 128 and 129 of the parent's superelement element's property.
void vdm_NASLib_SuperPlace(vdm_NASLib* lib);
// Frees what the library kept.
void vdm_NASLib_SuperEnd(vdm_NASLib* lib);
