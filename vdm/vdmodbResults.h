#pragma once
// The result directory of an output database: what the open lists after the model, without
// reading a value of a field output. Per step a solution property; per step, frame and field
// output one or more result datasets, each with its variable record (vdmodbState.h) from which
// the read fetches the values later; per step the history outputs, whose values the open keeps
// in tabulated curves, as history datasets with their time, step-index and index datasets.
//
// Every dataset made here goes to the state's dataset list (vdm_odb_AddDataset) and reaches
// the library at the end of the open (vdm_odb_FlushDatasets); the shared index, section, layer
// and step-index datasets are added to the library at once.
// Errors, allocation and object conventions: kit/system/vsy_Error.h. The functions that take
// API objects may throw the API's exceptions; the guards of vdmodb.h catch them.

struct vdm_ABALib;
struct vdm_ABAVar;
struct vdm_Dataset;
struct vis_Group;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_List;
class odb_FieldOutput;
class odb_Odb;
class odb_Step;

// Result locations of a field output.
enum {
    VDM_ODB_LOC_NODE = 1,
    VDM_ODB_LOC_ELEMNODE = 2,
    VDM_ODB_LOC_ELEM = 4,
    VDM_ODB_LOC_FACE = 5,
    VDM_ODB_LOC_WHOLEELEM = 8
};

// Dataset kinds of the variable records (the read dispatches on them).
enum {
    VDM_ODB_KIND_ELEM = 2000,
    VDM_ODB_KIND_ELEMNODE = 4000,
    VDM_ODB_KIND_INTPOINT = 5116,
    VDM_ODB_KIND_NODE = 3000,
    VDM_ODB_KIND_WHOLEELEM = -2,
    VDM_ODB_KIND_ROTELEM = -4,
    VDM_ODB_KIND_ROTELEMNODE = -5,
    VDM_ODB_KIND_ROTINTPOINT = -6,
    VDM_ODB_KIND_FACE = -7,
    VDM_ODB_KIND_EDGE = -8,
    VDM_ODB_KIND_ELEMHISTORY = 2100,
    VDM_ODB_KIND_NODEHISTORY = 3100,
    VDM_ODB_KIND_MODELHISTORY = 5100,
    VDM_ODB_KIND_HISTORYTIMES = 5101
};

// The steps, frames, field outputs and history outputs, then the solution-property datasets.
// 0 when the open goes on; the error code reported, or -1 when the progress function stopped
// the open.
int vdm_odb_ListResults(vdm_ABALib* lib, odb_Odb& odb);

// ---- Dataset bookkeeping.

// Appends the dataset to the dataset list with the variable record as its user pointer (and to
// the template frame's list while recording). A dataset the list cannot take is ended with its
// record (SYS_ERROR_MEMORY reported); 0 or that code.
int vdm_odb_AddDataset(vdm_ABALib* lib, vdm_ABAVar* var, vdm_Dataset* dataset);
// The text of the dataset's attribute of that name into text (VDM_ATTRIBUTE_VALUE bytes);
// false when it has none (or not a text).
bool vdm_odb_AttText(vdm_Dataset* dataset, const char* name, char* text);
// The first dataset of the list of that name, null when none.
vdm_Dataset* vdm_odb_FindDataset(vdm_ABALib* lib, const char* name);
// Completes a new result dataset: registers it, its time attributes, the output's name in its
// record, the complex part (with the flag), titles, strain type and the rotation-angle companion.
int vdm_odb_DefResult(vdm_ABALib* lib, int withComplex, int complexMode, vdm_ABAVar* var, vdm_Dataset* dataset,
                      int withSections);
// "Time" and, by the time kind, "LoadFactor", "Frequency" or "StepTime".
void vdm_odb_SetTimeAtts(int timekind, float starttime, float steptime, float loadfactor, float frequency,
                         vdm_Dataset* dataset);
// Section and layer datasets and the length of an element dataset from the current group; per
// 0 counts each element once, 1 its nodes, 12 its integration points. hasSections 1 when the
// dataset got "Link.Section".
void vdm_odb_DefSectLays(vdm_ABALib* lib, vdm_Dataset* dataset, int per, int* hasSections);
// The index datasets of the frame's datasets that cover only some entities, their lengths.
void vdm_odb_DefIndexSets(vdm_ABALib* lib);
// The dataset of the name composed from the parts (entity code 1 nodes; otherwise elements with
// sub-entity code 1 element nodes, -1 integration points, any other none) takes the current
// output: 1, or 0 when the list holds no such dataset.
int vdm_odb_FindResult(vdm_ABALib* lib, int entity, int subentity, int rtype, int ncomp, const int* comps,
                       const char* qualifier, int complexMode, int i, int j, int k, int rowsNeeded);
// Quantities of result type 28: their "DataType" from the field's data type.
void vdm_odb_SetUnknownType(int rtype, int fieldType, vdm_Dataset* dataset);
// Appends a component code (and its name to the names text) to a code list.
void vdm_odb_AppendComp(int* count, const int** list, char* names, const char* component, int code, int* buffer);
// The datasets of a later frame of a step as copies of the template frame's.
int vdm_odb_ReplayFrame(vdm_ABALib* lib, int eigenkind, int step, int frame);

// ---- Field-output names and the bulk-data scan.

// What the scan of a field output finds.
struct vdm_odbScan
{
    int location;       // VDM_ODB_LOC_*, 0 when the output has no values to list
    int ipmarker;       // 3 when integration-point blocks were seen
    int plainsections;  // 0 none seen, 1 one at most, -1 positive section points
    int shellsections;  // a shell block with section points
    int beamsections;   // distinct section points of beam blocks
    int tensor;
    int localsystems;   // a block stores the local systems of its values
    int ncomp;          // values per entity: 1, 3 or 6
    int range[2];       // element positions taken: first, last (2, 0: none)
    int nodal;          // nodal blocks seen
    int allnodes;       // a nodal block covers every node
    vis_IdTran* faces;  // (element, kit face) of face values, owned by the caller
    vis_IdTran* edges;  // (element, edge) of edge values
    vis_Group* nodegroup; // the nodes and elements that carry values (owned by the frame)
    vis_Group* elemgroup;
};

// The node and element dataset names of an output of the step and frame and the groups the
// frame holds under them; empty names for an output to pass over.
void vdm_odb_FieldNames(vdm_ABALib* lib, const char* field, int step, int frame, vis_Group** nodegroup,
                        char* nodename, vis_Group** elemgroup, char* elemname);
// Result type of a name the variable table does not know: 47 with the name as qualifier for
// "SDV..." names, -1 for "Extrap. " names (passed over), else 28 with the cleaned name.
void vdm_odb_FieldNameDefault(const char* field, char* qualifier, int* rtype);
// Walks the output's blocks once (the groups found under the names are filled and, when made
// here, registered under them).
void vdm_odb_ScanField(vdm_ABALib* lib, const odb_FieldOutput& field, const char* nodename, const char* elemname,
                       vdm_odbScan* scan);
// Sets the flag when the local systems stored with the output differ from the elements' own.
void vdm_odb_CheckOrientations(vdm_ABALib* lib, const odb_FieldOutput& field, const int range[2], int location,
                               int* differs);

// ---- History outputs.

// The history outputs of a step as history records and datasets.
int vdm_odb_ListHistory(vdm_ABALib* lib, const odb_Step& step, int stepNumber);
// The history datasets of one kind (1 node, 4 element, 0 model) of a step's history record.
void vdm_odb_DefHistory(vdm_ABALib* lib, vsy_Dictionary* records, int kind, int step);
