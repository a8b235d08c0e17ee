#pragma once
// The write side of the output-database bridge: a kit model becomes a new output database
// (parts with one instance each, an assembly part for the elements that join parts, element
// groups with their section categories, sections and section points, sets, datum systems),
// and kit result states become steps, frames and field outputs in it. The conversion never
// calls these operations.
// Errors, allocation and object conventions: kit/system/vsy_Error.h. The functions that take
// API objects may throw the API's exceptions; the guards of vdmodb.h catch them.
struct vdm_ABALib;
struct vdm_odbState;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_HashTable;
class odb_SectionCategory;

// The model writer (library opened with the new-file status): creates the database at the
// write file name, writes the model and saves the database, which stays open for states.
// Failures set the library's error code and report under "vdm_ABALibWriteModel".
void vdm_odbWriteModel(vdm_ABALib* lib, vis_Model* model);
// Writes one state, for one element result kind (0 any state that is not of element results;
// 1 shell forces or strains, 2 shell moments or curvatures, 3 beam forces or strains, 4 beam
// moments or curvatures, 5 springs: nothing). Failures report under "vdm_ABALibWriteState".
void vdm_odbWriteState(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state, int kind);
// The element result kinds of an element-result state (flags[1..5]), from the element kinds
// of the elements it defines.
void vdm_odb_ResultKinds(vdm_ABALib* lib, vis_State* state, int flags[6]);
// A set name as written: the text after its last '.' for a model read from an input deck
// (source code 13) with the instance-parts option, else unchanged.
void vdm_odb_StripSetName(vdm_ABALib* lib, char* name, int source);
// The section and section points of a written element group (its section category).
void vdm_odb_WriteSections(vdm_ABALib* lib, odb_SectionCategory& category, int propertyId,
                           vsy_HashTable* eprops, int elementKind);
// Releases what the write side keeps in the bridge state.
void vdm_odb_EndWrite(vdm_odbState* st);
