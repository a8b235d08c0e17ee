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
    LMAN_NODATA = 7,             // nonzero: undefined result values are marked and skipped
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
