#pragma once
// The state of the output-database bridge: what the open of an output database keeps in the
// Abaqus result library (vdm_ABALib::odbdata) for the operations that follow it, and the
// services the open's phases share.
//
// Parts and numbering. Part p (1-based) is the p-th instance of the root assembly's instance
// repository; the last part (number = part count) is the root assembly itself, named after
// it. Global node and element indices run from 1 over the parts in part order. The database's
// labels repeat from part to part: a label of part p becomes a global index in two steps, the
// part's label translation giving the label's local index (vis_IdTranIndex) and the part's id
// translation that index's global index (vdm_odb_NodeIndex, vdm_odb_ElemIndex). Nodes of the
// root assembly that are nodes of an instance take that node's global index.
//
// Every container is made by the open and released by the close (vdm_odbClose); the later
// phases of the open and the read and write sides rely on them as the open leaves them.
// Errors, allocation and object conventions: kit/system/vsy_Error.h. The functions below that
// take API objects may throw the API's exceptions; the guards of vdmodb.h catch them.

struct vdm_ABALib;
struct vis_Group;
struct vis_GridFun;
struct vis_IdTran;
struct vsy_CVect;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntVec;
struct vsy_List;
struct vsy_PropSet;
struct vis_EProp;
class kbpO_Profile;
class odb_DatumCsys;
class odb_Odb;
class odb_SectionCategory;

enum {
    VDM_ODB_NAME = 256,     // bytes of a part or assembly name, with its terminator
    VDM_ODB_FILENAME = 1024, // bytes of the write file name, with its terminator
    VDM_ODB_VERSION = 17     // bytes of the version word, with its terminator
};

// Option bits of the library's flag word (vdm_ABALib::options) that the bridge reads.
enum {
    VDM_ODB_OPT_DOUBLE = 0x2,            // result datasets in double precision
    VDM_ODB_OPT_INSTANCEPARTS = 0x8,     // parts are the instances: part names and part ids
    VDM_ODB_OPT_COORDDOUBLE = 0x10,      // coordinates (and coordinate systems) in double precision
    VDM_ODB_OPT_SKIPINTPOINTS = 0x100,   // field blocks at integration points are passed over
    VDM_ODB_OPT_NOSETS = 0x200,          // element and node sets are not read
    VDM_ODB_OPT_INTPOINTCOUNT = 0x800,   // elements count their integration points
    VDM_ODB_OPT_INTPOINTCENTROID = 0x1000, // integration-point values count as centroid values
    VDM_ODB_OPT_INITIALFRAMES = 0x2000,  // frames of increment 0 are listed too
    VDM_ODB_OPT_INTERNALSETS = 0x4000,   // the database is opened with its internal sets
    VDM_ODB_OPT_TEMPLATE = 0x80000,      // later frames of a step copy the datasets of its second
    VDM_ODB_OPT_COMPLEX = 0x100000,      // complex outputs as one dataset of real and imaginary pairs
    VDM_ODB_OPT_SECTIONPOINTS = 0x400000 // section points numbered by their position
};

// Association types the bridge sets beside the kit's and the Abaqus libraries' own.
enum {
    VDM_ODB_ASSOC_DISPLAYBODY = 37, // node: 1 for the nodes of a display body
    VDM_ODB_ASSOC_LAYOUT = 37       // element: the section-point layout id of its category
};

// Element data by key (vdm_odbState::elemdat): the beam orientation vectors.
enum { VDM_ODB_ELEMDAT_BEAMVECTORS = 28 };

// The variable record (vdm_ABAVar) of a result dataset of an output database, as the read
// takes it: i1 the step number (the step's position in the step repository, from 1), i2 the
// base value (0), index the frame index (the frame's position in its step, from 0), i4 the
// dataset kind (vdmodbRead), i5 the section mode (-4: the dataset has sections; 0; a positive
// value selects one section), i6 the row of the variable table that recognised the output
// (the table's size when none did; for face and edge results 0 for "PDLOAD", else 1), i7 the
// values per sub-entity, i8 the complex part (3 for the imaginary dataset of a pair); the
// names the field outputs that feed it (with their first slot, contributed values and
// combine mode), the range the element positions it takes values from (0 centroid, 1
// integration point, 2 element nodal), the link its final length when the open set one (0
// otherwise). Its object is the entity group of the output while the open lists its frame.

// One part: an instance, or the root assembly (the last part).
struct vdm_odbPart
{
    int numnodes;  // the part's node sequence (local node indices 1..numnodes)
    int numelems;  // the part's elements
    int firstnode; // global indices: the running total before the part + 1 ...
    int lastnode;  // ... and after it (after the merge of the root assembly's nodes)
    int firstelem;
    int lastelem;
    int index;               // 0-based position
    vis_IdTran* nodelabels;  // local node index -> the database's node label
    vis_IdTran* elemlabels;  // local element index -> element label
    char name[VDM_ODB_NAME]; // the instance's name, the assembly name for the last part
    int displaybody;         // 1: a display body whose first reference node is given
    int refnodes[3];         // global indices of the display body's reference nodes, -1: none
};

struct vdm_odbState
{
    char writefile[VDM_ODB_FILENAME]; // the name kept by an open for writing
    char version[VDM_ODB_VERSION];    // the solver's version word, "Unknown" when missing
    char program[VDM_ODB_VERSION];    // the first word of the version text (the program)
    char assembly[VDM_ODB_NAME];      // the root assembly's name, "ASSEMBLY" when it has none
    int nonlinear;                    // model parameter: nonlinear marker

    // Parts and the translations between labels and global indices.
    int numparts;            // instances + 1
    vdm_odbPart* parts;      // numparts records, in part order
    vsy_Dictionary* partsbyname; // part name -> its record (the records stay the array's)
    vsy_IntDict* partnums;       // part name -> part number
    vsy_HashTable* nodetrans;    // part number -> vis_IdTran local node index -> global index
    vsy_HashTable* elemtrans;    // the same for elements
    int numnodetrans;            // translation keys given out so far
    int numelemtrans;
    vsy_IntVec* nodepart;   // global node index -> part number
    vsy_IntVec* nodelocal;  // global node index -> local index in its part
    vsy_IntVec* elempart;   // global element index -> part number
    vsy_IntVec* elemlocal;  // global element index -> local index in its part
    int displaybody;        // 1 when a display body refers to a reference node
    int orientation;        // 1 when an instance has material orientations
    int intpoints;          // 1 when the model datasets count the elements' integration points

    // Section points (vdm_odb_AddSectionPoints): per element, sub-entity s flagged for its
    // s section points (1 when it has none); the layouts of the section categories.
    vis_Group* sectgroup;
    vsy_IntDict* categories; // section category name -> the layout id last made for it
    vsy_HashTable* layouts;  // layout id -> int array: n, then n packed positions
    int numlayouts;

    // Coordinate systems made from datum systems (vdm_odb_AddCoordSys): id -> vis_CoordSys.
    vsy_HashTable* systems;
    int numsystems;

    // Sets (vis_IdTran, owned) by their dataset number: element sets, node sets, element face
    // and edge sets; the highest number of the sets that the program generated itself
    // ("zphElemSet%d", "zphNodeSet%d").
    vsy_HashTable* elemsets;
    vsy_HashTable* nodesets;
    vsy_HashTable* entsets;
    int setnumber;

    // Element properties (vis_EProp, owned) by id and by name: the database's sections under
    // their names, the properties that section assignments make under the assigned section name
    // without its 8-character prefix. Materials (vis_MProp, owned) by id and by name;
    // temperature curves of the materials (vis_TCurve, owned) by id. Analytic surfaces
    // (vis_ASurf, owned) by id; element data (vis_ElemDat, owned) by key.
    vsy_HashTable* eprops;
    vsy_Dictionary* epropsbyname;
    int numeprops;
    vsy_HashTable* mprops;
    vsy_Dictionary* mpropsbyname;
    int nummprops;
    vsy_HashTable* tcurves;
    int numtcurves;
    vsy_HashTable* asurfs;
    int numasurfs;
    vsy_HashTable* elemdat;

    // What the result side of the open lists for the read (vdmodbRead): per step number its
    // history record (a vsy_PropSet whose objects "Elem", "Node" and "Model" are dictionaries of
    // history dataset name -> vsy_PropSet holding "hash", a vsy_HashTable of vis_TCurve, or
    // "data", one vis_TCurve; and whose "Time" is a dictionary of name -> vis_TCurve); the
    // index translations (vis_IdTran) and the step vectors (vsy_IntVec) by dataset name; the
    // section (vis_IdTran) and layer (vsy_CVect) tables by their datasets' names. All owned.
    vsy_HashTable* history;
    vsy_Dictionary* indexlinks;
    vsy_Dictionary* stepvectors;
    vsy_Dictionary* sectlinks;
    vsy_Dictionary* sectgroups; // vis_Group by section dataset name: the section points flagged
    vsy_Dictionary* laylinks;

    vis_IdTran* offsets; // entity -> first value of a whole-dataset read (made on first use)
    // Column reads (vdmodbColumns): the selections of elements and nodes (vdm_odbColumns, owned)
    // and the counter that numbers the column sets ("zph-%d"), reset by the open.
    void* columns[2];
    int columnsets;

    vis_GridFun* gridfun; // the library's connectivity seen as grid functions
    vsy_List* datasets;   // vdm_Dataset made by the open, handed to the library at its end
    int numlisted;        // datasets appended to the list
    vsy_Dictionary* listed; // name -> the first dataset of the list of that name

    // The result directory (vdmodbResults, vdmodbDatasets, vdmodbHistory).
    vsy_List* sprops; // vis_SProp (owned) per step number, from 1
    int numsteps;
    char label[1024];     // the step's name
    char stepdesc[1024];  // the step's description
    char sublabel[1024];  // the frame's description
    char subtitle[256];   // the output's description
    char fieldname[1024]; // the output's name
    float starttime, steptime, loadfactor, frequency;
    int timekind;  // 0 none, 1 load factor, 2 frequency, 3 step time
    int eigenkind; // 1 buckling, 2 vibration, 0 other steps
    int strain, firstslot, contributed, combine; // what goes with an output's name
    int complexout; // the output being listed is complex
    int rotmode;    // 0 no local systems, 1 the output has them, 2 rotation-angle companions
    int rotcounter[3]; // last index of the rotation-angle datasets of E, EL and EIP kind
    int orientdiffers; // some output's local systems differ from the elements' own
    int elemsystems;   // some element has an element-system code
    int keepnames;  // 1 while a frame is listed
    vsy_Dictionary* byname; // dataset name -> dataset, for the frame being listed
    vsy_Dictionary* groups; // dataset name -> vis_Group (owned), for the frame being listed
    vis_Group* curgroup;    // the element group of the output being listed
    vsy_List* firstframe;   // the datasets recorded from a step's template frame
    int recording;          // 1 recording, 0 replaying, 2 the template mode is off
    int numindex;           // index datasets made (frame and history in one sequence)
    int numsect, numlays;   // element section and layer datasets made
    int numsteplists;       // step-index datasets made
    vsy_CVect* elemsects; // per element, the section codes of the dataset being defined

    // The write side (vdmodbWrite.h): what the model writer leaves for the state writers
    // (a vdm_odbWrite, owned), null until a model is written.
    void* write;
};

// Makes the state of an open (after releasing one left by an earlier open); null and a
// SYS_ERROR_MEMORY report when memory runs out.
vdm_odbState* vdm_odb_StateBegin(vdm_ABALib* lib);
// Releases the state and every container it holds (datasets still listed included).
void vdm_odb_StateEnd(vdm_odbState* st);
// The bridge state of a library (null when none).
vdm_odbState* vdm_odb_State(vdm_ABALib* lib);

// Enters a file name in the process-wide register of open databases (one more library has it).
void vdm_odb_RegisterFile(const char* fileName);

// Runs the call; an exception of the API becomes the library's error: the code given, reported
// under the name with the exception's text (SYS_ERROR_MEMORY "Not enough memory" when memory
// ran out). 0, or the code set.
int vdm_odb_Guarded(vdm_ABALib* lib, const char* name, int code, void (*call)(void* data), void* data);
// Sets the library's error code and reports the detail under "vdm_odbOpen"; returns the code.
int vdm_odb_Fail(vdm_ABALib* lib, int code, const char* detail);
// Writes the status text and calls the library's progress function: 1 when the open is to
// stop (the interrupt flag was set), else 0.
int vdm_odb_Progress(vdm_ABALib* lib, const char* text);

// Enters an object that the table is to own under the key: 0, or SYS_ERROR_MEMORY when the
// table ran out of memory (not reported here). A table whose growth failed still holds the
// entry and owns the object; when it does not hold it, the object is ended with end.
int vdm_odb_Keep(vsy_HashTable* table, int key, void* object, void (*end)(void*));
// True when the table holds the object under the key.
bool vdm_odb_Holds(vsy_HashTable* table, int key, const void* object);

// Release a history record (a vsy_PropSet of the state's history table) or one entry of its
// "Elem", "Node" or "Model" dictionaries, with every curve and table they hold.
void vdm_odb_EndHistoryRecord(void* record);
void vdm_odb_EndHistoryEntry(void* entry);

// The object (a pointer value) a property set holds under the name; null when none.
void* vdm_odb_PropObject(vsy_PropSet* set, const char* name);

// The part number of an instance name: the root assembly's for an empty name or a name that
// no part has.
int vdm_odb_PartNumber(vdm_odbState* st, const char* name);
// The record of the part of an instance name (the root assembly's for an empty name); null
// when no part has the name.
vdm_odbPart* vdm_odb_PartByName(vdm_odbState* st, const char* name);
// The global index of a node or element label of part p; 0 when the part has no such label.
int vdm_odb_NodeIndex(vdm_odbState* st, int part, int label);
int vdm_odb_ElemIndex(vdm_odbState* st, int part, int label);

// The mesh: part records, nodes (root-assembly nodes merged into the instance nodes they
// stand for), display bodies, elements and their connectivity, into the library's
// connectivity. 0 when the open goes on; otherwise the open stops: the error code it
// reported, or -1 when the progress function interrupted it.
int vdm_odb_ImportMesh(vdm_ABALib* lib, odb_Odb& odb);

// Section-point layout of a section category: a new layout (n, then per section point its
// packed layer position) under the next layout id, which also becomes the category name's
// entry; layout 0 for a category without section points.
// 0, or SYS_ERROR_MEMORY (reported) when the layout cannot be made.
int vdm_odb_AddSectionPoints(vdm_ABALib* lib, const odb_SectionCategory& category, int* layout);
// Raises every element's number of integration points to the highest integration-point
// number of the "IVOL" output of any frame; 1 when such values were found, else 0.
int vdm_odb_CountIntPoints(vdm_ABALib* lib, odb_Odb& odb);
// The face or edge of an element that a database face code names: number 1..6 and kind 3
// (face) or 2 (edge); number 0 and the kind unchanged for a code it does not know.
void vdm_odb_FaceCode(vdm_ABALib* lib, int code, int element, int* number, int* kind);
// The kit face of a database face number 1..6 for an element shape (0 when it has none).
int vdm_odb_FaceMap(int shape, int number);
// A coordinate system from a datum coordinate system, turned by the angle (degrees) about its
// own axis 0, 1 or 2; it gets the next coordinate-system id.
void vdm_odb_AddCoordSys(vdm_ABALib* lib, const odb_DatumCsys& csys, int axis, float angle);

// The materials of the database (before the sections, which name them): material ids 1, 2, ...
// in the database's order, each a material of type 0 (isotropic), 2 (orthotropic) or 3
// (anisotropic) as its elastic and conductivity behaviours call for, with its elasticity,
// density, specific heat and conductivity; a behaviour given at several temperatures becomes
// a temperature curve that the value names by id. 0, or the error code reported (memory).
int vdm_odb_ReadMaterials(vdm_ABALib* lib, odb_Odb& odb);
// A piecewise-linear temperature curve of npts points (temperatures, then nval values per
// point, point after point) under the next curve id, which id receives. 0, or SYS_ERROR_MEMORY
// (reported).
int vdm_odb_AddTempCurve(vdm_ABALib* lib, int nval, int npts, const double* temperatures, const double* values,
                         int* id);
// The sections of the database (after the materials, before the mesh): homogeneous solid,
// beam, membrane, homogeneous shell, composite shell and composite solid sections become
// element properties under section ids 1, 2, ... in the database's order, each id also the
// part id that the section names; sections of other kinds are passed over. 0, or the error
// code reported.
int vdm_odb_ReadSections(vdm_ABALib* lib, odb_Odb& odb);
// The beam cross-section of a profile into the property: section type, 20 dimensions per end
// (both ends alike), rotation and offset; a generalized profile (or one of a kind unknown
// here) gives a general section with its area, inertias, torsion and warping constants; an
// arbitrary profile its thin-walled segments. 0, or SYS_ERROR_MEMORY (reported).
int vdm_odb_SetBeamProfile(vdm_ABALib* lib, vis_EProp* eprop, const kbpO_Profile& profile);

// What the database says about groups of the mesh, after the mesh: element sets and section
// assignments (every element's property id and, unless parts are instances, its part), beam
// and material orientations, node sets, datum systems on node sets, face and edge sets of
// surfaces, analytic surfaces; then the model datasets and the set, coordinate-system,
// material, property, curve and analytic-surface datasets, in that order. 0 when the open
// goes on; otherwise the error code reported, or -1 when the progress function interrupted.
int vdm_odb_ImportSets(vdm_ABALib* lib, odb_Odb& odb);

// The time and the date of a creation time text ("Mon Dec 14 09:26:14 2026": the time
// "09:26:14", the date "Dec 14 2026"); each at most 80 characters, terminated.
void vdm_odb_CreationTime(const char* text, char* time, char* date);
