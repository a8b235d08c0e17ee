#pragma once
// The library manager: turns the standard datasets a format library publishes through its
// interface object into the kit's model objects (vdm_LManLoadModel) and result states
// (vdm_LManLoadState). It reaches the library only through the attached vdm_DataFun and
// holds no model data between calls: every load creates new objects and hands them to the
// caller's model or state, which owns them from then on.
//
//   vdm_LMan* lman = vdm_LManBegin();
//   vdm_LManSetParami(lman, LMAN_LIBCONNECT, 1);
//   vdm_LManSetObject(lman, VDM_DATAFUN, datafun);
//   vdm_LManLoadModel(lman, model);
//   vdm_LManLoadState(lman, state, rprop);   // once per result
//   vdm_LManEnd(lman);
//
// Every operation leaves its failure in the manager's flag (vsy_ObjectError) and reports it
// once under the operation's name. Errors, allocation and object conventions:
// kit/system/vsy_Error.h.

struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;
struct vis_GProp;
struct vis_Model;
struct vis_GridFun;
struct vis_State;
struct vis_RProp;
struct vsy_HashTable;
struct vsy_List;

// Parameter types of vdm_LManSetParami (4 and 10 do not exist).
enum {
    LMAN_PARAM0 = 0,
    LMAN_PARAM1 = 1,
    LMAN_PARAM2 = 2,
    LMAN_PARAM3 = 3,
    LMAN_SAVEMODELPRECISION = 5, // 2 single, 0 the model's own, else double
    LMAN_NODEORDER = 6,          // nonzero: quadratic connectivity reordered while loading
    LMAN_NODATA = 7,             // nonzero: undefined result values are marked by the library and
                                 // skipped while loading (a saved state marks them always)
    LMAN_LIBCONNECT = 8,         // nonzero: first ask the library for a connectivity it owns
    LMAN_STATEPRECISION = 9,     // 2 single, 4 double, 0 by the dataset's data type
    LMAN_LOADCASES = 11,
    LMAN_RESTCASES = 12,
    LMAN_ELEMDATA = 13,
    LMAN_SETS = 14,
    LMAN_CASEGROUPS = 15,
    LMAN_STATEGROUPS = 16,
    LMAN_SAVESTATEPRECISION = 17, // 2 single, 4 double, 0 the state's own
    LMAN_MODELPRECISION = 18,     // 2 single, 0 that of the node coordinates, else double
    LMAN_NODATAPRINT = 19         // nonzero (with LMAN_NODATA): print a "NODATA" line per value
};

// The object type of the interface object in vdm_LManSetObject.
enum { VDM_LMAN_DATAFUN = 6003 };

struct vdm_LMan
{
    int ierr;
    vdm_DataFun* datafun; // attached, not owned; null until vdm_LManSetObject
    int param[20];        // by parameter type; slots 4 and 10 unused
};

vdm_LMan* vdm_LManBegin();
void vdm_LMan_Construct(vdm_LMan* lman);
void vdm_LMan_Destruct(vdm_LMan* lman);
// Frees the manager; the interface object is not touched.
void vdm_LManEnd(vdm_LMan* lman);

// objecttype 6003 attaches the interface object (replacing an earlier one); any other
// type: SYS_ERROR_OBJECTTYPE "objecttype= %d", nothing attached.
void vdm_LManSetObject(vdm_LMan* lman, int objecttype, void* object);
// An unknown type: SYS_ERROR_ENUM "type= %d". Types 9 and 17 accept only 0, 2 and 4:
// another value is SYS_ERROR_ENUM "iparam= %d" and the old value stays.
void vdm_LManSetParami(vdm_LMan* lman, int type, int iparam);
// The stored value of a parameter type (0 for a type that does not exist).
void vdm_LManGetParami(vdm_LMan* lman, int type, int* iparam);

// Fills a model from the attached library, in this order: the model integer
// ("PARAMETER.INT.T"), the connectivity (with parameter 8 the library's own, lent to the
// model, else built by vdm_LManLoadConnect), the global property, units, the grid-function
// table, element data (table 2540), coordinate systems, sets (parameter 14), materials,
// element properties, analytic surfaces, solution properties, curves, restraint and
// multipoint-constraint cases (parameter 12), initial conditions, load cases (parameter
// 11; node kinds 3 .. 7, element kinds 1 and 2, the distributed kinds 2, 5, 6, 7, 1, 8, 9,
// 10 on edges and faces in turn, the accelerations last) and contact pairs, each family
// with the loaders below when its probe finds its datasets. Failures under
// "vdm_LManLoadModel": SYS_ERROR_NULLOBJECT "Model object", "DataFun object";
// SYS_ERROR_OPERATION "No datasets", "No nodes", "No elements", "Dataset not found= %s" (no
// "X.N", "ELEM.NODE.EL" or topology); SYS_ERROR_FORMAT "Improper dataset= %s" when a
// dataset is shorter than its counts ask or of a data type the step cannot take;
// SYS_ERROR_MEMORY with the buffer's name. A failure while building the connectivity
// attaches nothing; a later one leaves what was attached in the model (vis_ModelDelete).
void vdm_LManLoadModel(vdm_LMan* lman, vis_Model* model);
// Builds a connectivity from the standard datasets (precision 2 single, 0 that of "X.N",
// else double; reorder: quadratic serendipity elements take the kit's node order).
// Clears the manager's flag first; failures are reported under `name`. On failure nothing
// is handed out (the connectivity made is ended).
void vdm_LManLoadConnect(vdm_DataFun* datafun, vdm_Library* library, int precision, vis_Connect** connect,
                         const char* name, vdm_LMan* lman, int reorder);
// Fills a state with the result dataset a result property describes.
void vdm_LManLoadState(vdm_LMan* lman, vis_State* state, vis_RProp* rprop);
// Loads the global property streams of the library ("GLOB.T" at the index, with
// "GLOB.FLAG.T", "GLOB.INT.T" and, when present, "GLOB.HOL.T"). Failures stay in the
// global property's flag (reported under "vdm_LManLoadGProp"): a stream shorter than its
// count is SYS_ERROR_FORMAT "Improper dataset= %s".
void vdm_LManLoadGProp(vdm_DataFun* datafun, vdm_Library* library, vis_GProp* gprop, int index);

// The loaders of the other families, each filling the table (list) of the model it is
// given from the standard datasets of the library (kit/datasets/vdm_LibraryDef.h): the
// objects are made, inserted under their ids and filled; an object already held under an
// id is ended and replaced. Failures are reported under the loader's name (within
// vdm_LManLoadModel under its name, and kept in the manager's flag): a dataset whose
// counts, running positions or companions do not fit it is SYS_ERROR_FORMAT "Improper
// dataset= %s" and ends the loading (what was made stays in the table); what an object
// refuses stays in its flag. A family whose companion datasets are missing is passed over.
// Materials ("MATL.T" at the index), element properties ("PROP.T"), solution properties
// ("SOLN.T"; inserted in the list at their positions 0 .. their number), curves
// ("FUNC.T").
void vdm_LManLoadMProp(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
void vdm_LManLoadEProp(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
void vdm_LManLoadSProp(vdm_DataFun* datafun, vdm_Library* library, vsy_List* list, int index);
void vdm_LManLoadTCurve(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
// Every analytic surface ("ASURF.TYPE.T:n" and its companions).
void vdm_LManLoadASurf(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash);
// One case dataset each: node ("REST.COMP.N:n") or element ("REST.ELEM.COMP.E:n")
// restraints, a constraint case ("MPC.NODE.T:n"), initial values or rates
// ("INIT.DOF.N:n", "INIT.DOFDOT.N:n") into case n (made when the table does not hold it).
void vdm_LManLoadRCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
void vdm_LManLoadMCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
void vdm_LManLoadICase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index);
// One load dataset of a load class (1 node, 2 edge, 3 face, 4 element) and kind into case
// n (made with the grid functions when absent); class 4 kind 0 is the acceleration table
// "LOAD.ACCL.T:n". Distributed kinds 3 and 4 and unknown pairs load nothing.
void vdm_LManLoadLCase(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index,
                       vis_GridFun* gridfun, int loadclass, int kind);
// One contact pair ("CONT.T:n" and its companions), with the grid functions attached.
void vdm_LManLoadCPair(vdm_DataFun* datafun, vdm_Library* library, vsy_HashTable* hash, int index,
                       vis_GridFun* gridfun);

// ---------------------------------------------------------------- saving
// Writing model objects and states back as standard datasets. The native file libraries
// (types 1 and 54) and the memory library (55) take the datasets through the interface
// object's define (5), write (8), attribute (21, 22) and group (31, 32) slots; the other
// writable types (8 .. 14, 18, 20 .. 23, 25, 26, 28, 30, 40, 41, 56, 57 for models; 8, 9,
// 10, 14, 18, 21, 23, 26, 28 for states) get the model or the state through their own
// write operation (slots 15 and 16). Only the write operations of format libraries call
// these; the conversion never does.
//
// A dataset, attribute or write that the library refuses (its flag, read through
// vdm_DataFunError) ends the save: the library's code is left in the manager's flag, so a
// writer never reports success for an incomplete file.

// Writes every object of the model: parameters, units, the global property, coordinate
// systems, the mesh (coordinates, connectivity, associations, face normals, edge
// tangents, parts), element data arrays, sets, materials, element properties, analytic
// surfaces, solution properties, curves, cases and contact pairs. Parameter 5 gives the
// coordinate precision, parameter 15 the "Case %d" groups. Failures under
// "vdm_LManSaveModel": SYS_ERROR_NULLOBJECT "DataFun object" / "Connect object",
// SYS_ERROR_OPERATION "Library type not writeable".
void vdm_LManSaveModel(vdm_LMan* lman, vis_Model* model);
// Writes one state as the result dataset rprop names (group "Results", "Case %d" with
// parameter 16, "Mode %d" for modal states with parameter 16 at 2), its attributes and the
// "Link.*" datasets rprop names. Failures under "vdm_LManSaveState": SYS_ERROR_ENUM
// "Result type= %d", SYS_ERROR_OPERATION "Library type not writeable", "Improper state
// entity type= %d".
void vdm_LManSaveState(vdm_LMan* lman, vis_State* state, vis_RProp* rprop);

// The body of vdm_LManSaveModel for the native and memory libraries: precision (2 single,
// 0 the connectivity's own, else double) and the case-group option; failures reported
// under `name` and kept in the manager's flag.
void vdm_LManSaveModelBody(vis_Model* model, int precision, int casegroups, vdm_DataFun* datafun, const char* name,
                           vdm_LMan* lman);

// Group helpers: opens the group named by an object type code (vdm_GroupName); opens
// "Case %d" with the id when flag is not 0; closes the current group when flag is not 0.
void vdm_LManSaveGroupName(vdm_DataFun* datafun, int objecttype);
void vdm_LManSaveGroupCase(vdm_DataFun* datafun, int flag, int id);
void vdm_LManSaveGroupEnd(vdm_DataFun* datafun, int flag);
// Defines an attribute (slot 21) and sets its value (slot 22); a text (type 3) takes its
// own length plus one. Returns the interface object's error code after the two calls.
int vdm_LManSaveAttribute(vdm_DataFun* datafun, int index, const char* name, int length, int datatype,
                          const void* value);
// "Model" = the group name of the object type code, then "Description".
void vdm_LManSaveDesc(vdm_DataFun* datafun, int index, int objecttype, const char* description);
// "Contents" = the result type's label (with " - <category> mode" for categories 1 and 2)
// and, for a category other than 0, "Category" = its name (1 "Buckling" .. 10 "RigidMode").
void vdm_LManSaveContents(vdm_DataFun* datafun, int index, int rtype, int ncomp, const int* comps,
                          const char* extra, int category);
// The name of a result category 1 .. 10 ("" otherwise), and the category of a name (0 when
// none).
const char* vdm_LManCategoryName(int category);
int vdm_LManCategoryFind(const char* name);

// The mesh savers of the body, each through the interface object: the values of one node
// (element) association type with its extra levels "<name>:l"; the (element, number,
// value) triples of an element edge (2) or face (3) association, level by level; the
// stored face normals and edge tangents with their index pairs; one element data array.
void vdm_LManSaveNodeAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int type, int* scratch);
void vdm_LManSaveElemAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int type, int* scratch);
void vdm_LManSaveElemEntAssoc(vdm_DataFun* datafun, vis_Connect* connect, const char* name, int enttype, int type);
void vdm_LManSaveFaceNormals(vdm_DataFun* datafun, vis_Connect* connect);
void vdm_LManSaveEdgeTangents(vdm_DataFun* datafun, vis_Connect* connect);
struct vis_ElemDat;
void vdm_LManSaveElemDat(vdm_DataFun* datafun, vis_Connect* connect, vis_ElemDat* elemdat, const char* name,
                         const char* description);
