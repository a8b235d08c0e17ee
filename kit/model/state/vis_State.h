#pragma once
// Result state: one result quantity for every entity of a model at one solution step: one
// value set per node, element, particle or mode, per element face or edge, or per point
// (element node or integration point) of every element, optionally split into sections
// (shell layers, beam section points) and optionally complex. The state loader defines a
// state from a result dataset and fills it entity by entity; readers take the values back
// out, optionally as a derived quantity.
//
// Types. Parent (entity) types 1 node, 2 edge, 3 face, 4 element, 13 particle, 14 mode;
// child types 0 none, 1 element node, 12 integration point (node and particle: 0; edge and
// face: 0 or 1; element: 0, 1 or 12; mode: 0). Data types and values per point (nvals):
// 0 Scalar 1, 1 Vector 3, 2 Tensor 6 (xx yy zz xy yz zx), 3 GeneralTensor 9 (row by row),
// 5 ElementResult 8, 9 SixDof 6 (translations, rotations), 10 + N (N = 1..256) N scalars.
//
// Storage (laid out once, by the first value set or vis_StateClear, from the section
// counts, the precision and the complex mode in force then):
//   plain       node, element, particle or mode data without child type and sections:
//               entity i at positions i * nvals .. i * nvals + nvals - 1 (slot 0 unused).
//   points      child type 1 or 12, or section counts defined: entity i holds s_i * p_i *
//               nvals values from offsets[i] (p_i: element nodes by grid-function slot 8,
//               integration points by slot 28, else 1; s_i its section count, else 1),
//               section by section, point by point, the nvals of a point together. The
//               offsets are 32-bit until the running total passes vis_State_OffsetLimit
//               (2,000,000,000), then 64-bit from a copy of those so far.
//   entities    edge and face states: the values live in an owned vis_ElemDat per element
//               and face (or edge) number, for the faces flagged in an owned vis_Group
//               (vis_StateSetDataEnt); a face has one point, or with child type 1 one per
//               node of its shape.
// Values are kept in single (precision 2) or double (4) precision, in a real and an
// imaginary array. Complex modes: 1 the real part, 3 the imaginary part, 5 both, as
// (real, imaginary) pairs in the callers' arrays. Modes 2 and 4 and other values are
// accepted by vis_StateSetComplexMode but nothing is laid out for them: values set in
// them are refused and reads deliver zeros. Mode 6 is refused.
//
// A state reaches the mesh only through an attached grid-function table (object 2070),
// needed for child types and edge and face states. Attached objects are never owned.
// Queries report their argument errors without setting the state's flag; every other
// failure sets it. Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vis_ElemDat;
struct vis_GridFun;
struct vis_Group;
struct vis_IdTran;
struct vsy_CVect;
struct vsy_HashTable;

// Parameters of vis_StateSetParami (slots 0..VIS_STATE_NPARAM-1 of params).
enum {
    VIS_STATE_MAPSKIPZERO = 3,  // map: skip source entities whose values are all zero
    VIS_STATE_REDUCE = 6,       // reduction of an element's point values (8..13)
    VIS_STATE_MAPMETHOD = 7,    // map method from elements to nodes
    VIS_STATE_MAPSKIPUNSET = 17, // map: skip source entities whose status is not set
    VIS_STATE_NPARAM = 19
};

struct vis_State
{
    int ierr;
    int precision;    // 2 single, 4 double
    int nument;
    int parenttype;
    int childtype;
    int datatype;
    int multiplicity; // numbers delivered per stored value: 2 in complex mode 5
    int strainflag;   // Tensor shears are engineering shears
    int magphaseflag; // the two parts are magnitude and phase
    int integerflag;  // the values came from integer data (kept for callers)
    int complexmode;
    int complexflag;  // mode 3 or 5 was selected since the last Def
    int nparts;       // 1, or 2 once complex
    // Attached, not owned.
    vis_GridFun* gridfun;     // 2070
    vis_IdTran* csysidtran;   // 2110: coordinate system id per entity
    vsy_HashTable* csyshash;  // 2100: coordinate systems by id
    vsy_HashTable* elemdathash; // 2540: element data by key
    vis_State* dircos;        // 2090
    vis_State* rotang;        // 2091
    void* object2580;         // stored and returned only
    // Owned; edge and face states only.
    vis_ElemDat* elemdat;
    vis_Group* elemgroup;
    // Owned value arrays; only those of the precision in force are used.
    float* realf;
    float* imagf;
    double* reald;
    double* imagd;
    std::int64_t total;   // values per array
    int offsetform;       // 0 32-bit offsets, 1 64-bit offsets
    int* offsets;         // nument + 2 entries, point and section layouts only
    std::int64_t* offsets64;
    int sectflag;         // section counts defined
    int* nsects;          // indices 1..nument, 1 when created
    int* laypos;          // layer position codes, indices 1..nument
    vsy_CVect* layers;    // per entity one packed (code, layer) per section
    int nvals;
    int maxpoints;
    int maxvalues;        // 0: no storage laid out yet
    int maxsects;
    double* range;        // map work array (method 14)
    unsigned char* status; // indices 1..nument: 1 once values were set
    int derive;
    int dnvals;
    int dtype;
    int section;          // 0 all, n the n-th, -2 the last of each entity
    int system;           // 0 global, 1 local by id, 2 rotation angles, 3 element systems
    int systemtype;       // entity type whose coordinate system ids apply
    int params[VIS_STATE_NPARAM];
    int zerofill;         // new single-precision arrays are zeroed
    int entpoints;        // edge and face states: most points flagged on one element
};

vis_State* vis_StateBegin();
void vis_State_Construct(vis_State* state);
void vis_State_Destruct(vis_State* state);
void vis_StateEnd(vis_State* state);
// 2 or 4; set before vis_StateDef (whose element data copies it). Refused once values are
// laid out in the other precision.
void vis_StatePre(vis_State* state, int ipre);
// Frees all storage and defines the types; flags, complex mode, derivation and the
// largest counts return to their defaults, every status to 0.
void vis_StateDef(vis_State* state, int nument, int parenttype, int childtype, int datatype);
void vis_StateInq(vis_State* state, int* nument, int* parenttype, int* childtype, int* datatype);
// Object types 2070 (grid functions), 2090, 2091 (direction-cosine and rotation-angle
// states), 2110 (coordinate system ids), 2580.
void vis_StateSetObject(vis_State* state, int objecttype, void* object);
void vis_StateGetObject(vis_State* state, int objecttype, void** object);
// Hash table types 2100 (coordinate systems) and 2540 (element data).
void vis_StateSetHashTable(vis_State* state, int type, vsy_HashTable* hashtable);
void vis_StateSetStrainType(vis_State* state, int flag);
void vis_StateSetMagPhase(vis_State* state, int flag);
void vis_StateGetMagPhase(vis_State* state, int* flag);
void vis_StateSetInteger(vis_State* state, int flag);
void vis_StateSetParami(vis_State* state, int type, int value);
void vis_StateSetComplexMode(vis_State* state, int complexmode);
void vis_StateGetComplexMode(vis_State* state, int* complexmode);
// Below -2 refused; -1 selects section 1.
void vis_StateSetSection(vis_State* state, int section);
void vis_StateGetSection(vis_State* state, int* section);
void vis_StateSetSystem(vis_State* state, int system);
void vis_StateGetSystem(vis_State* state, int* system);
void vis_StateSetSystemType(vis_State* state, int systemtype);

// The derived quantity the value queries deliver: the data type's own code (or -1) for
// the stored values, or a derive code valid for the data type (component, magnitude,
// invariant, principal values ...; a ScalarsN code must name one of its N components).
void vis_StateSetDerive(vis_State* state, int derive);
void vis_StateGetDerive(vis_State* state, int* derive);
void vis_StateNumDerive(vis_State* state, int* n);

// Setting values; entity numbers 1..nument.
// The entity's whole value set in layout order, each value repeated by the output
// multiplicity (real before imaginary in mode 5). Edge and face states take, element
// after element, the values of its flagged faces (or edges) in number order.
void vis_StateSetData(vis_State* state, int id, const float* values);
void vis_StateSetDatadv(vis_State* state, int id, const double* values);
// Edge and face states: the values of face (or edge) no of element id, which is flagged.
void vis_StateSetDataElemEnt(vis_State* state, int id, int no, const float* values);
void vis_StateSetDataElemEntdv(vis_State* state, int id, int no, const double* values);
// Edge and face states: flags faces (or edges) nos[0..n-1] of element id.
void vis_StateSetDataEnt(vis_State* state, int id, int n, const int* nos);
// Element states, before storage is laid out: the entity's section count.
void vis_StateSetDataSect(vis_State* state, int id, int nsecs);
// Element states: the entity's layer position code.
void vis_StateSetDataLayPos(vis_State* state, int id, int laypos);
// Element states with section counts: one (code, layer) per section of the entity.
void vis_StateSetDataLayers(vis_State* state, int id, const int* codes, const int* layers);
// All entities at once, before storage is laid out: packed[i - 1] holds the layer
// position code in its top 8 bits and the section count in its low 24 (a word of 0: one
// section, no code); with layers, each entity's section count of packed layer words in
// turn.
void vis_StateSetDataSectLayPos(vis_State* state, const int* packed, const int* layers);
// Every status to 0 and every value to 0, storage laid out first when there is none.
void vis_StateClear(vis_State* state);

// Reading values of nix entities ix[0..nix-1]: entity after entity, for each point of the
// selected section(s), the derived values, each repeated by the output multiplicity.
// Without storage zeros. An entity with fewer sections than the selection gives zeros in
// place of one section.
void vis_StateData(vis_State* state, int nix, const int* ix, float* values);
void vis_StateDatadv(vis_State* state, int nix, const int* ix, double* values);
// What vis_StateData delivers for one entity: ndata = nsect * derived nvals *
// multiplicity * npoints.
void vis_StateDataNum(vis_State* state, int id, int* ndata, int* npoints, int* nsect);
void vis_StateDataStat(vis_State* state, int nix, const int* ix, int* stat);
void vis_StateDataSect(vis_State* state, int nix, const int* ix, int* nsect);
void vis_StateDataLayPos(vis_State* state, int nix, const int* ix, int* laypos);
// Per section of entity id a layer position code and a layer number.
void vis_StateDataLayers(vis_State* state, int id, int* codes, int* layers);
// The largest values (times the multiplicity), points and sections vis_StateData gives
// for one entity; buffers sized with them hold any one entity's delivery.
void vis_StateDataMax(vis_State* state, int* nvalues, int* npoints, int* nsect);
// Values at the n given nodes of element id: node states the nodes' values, element-node
// states the element's own, element states the element's values once per node, section
// by section. Integration-point, edge and face states deliver nothing.
void vis_StateDataElemNode(vis_State* state, int id, int n, const int* nodes, float* values);
void vis_StateDataElemNodedv(vis_State* state, int id, int n, const int* nodes, double* values);
// One value set per selected section of element id, reduced from the element's node
// values by parameter 6.
void vis_StateDataElem(vis_State* state, int id, float* values);
void vis_StateDataElemdv(vis_State* state, int id, double* values);
void vis_StateNumDefined(vis_State* state, int* n);
void vis_StateAnySect(vis_State* state, int* flag);
void vis_StateAnyLayers(vis_State* state, int* flag);
