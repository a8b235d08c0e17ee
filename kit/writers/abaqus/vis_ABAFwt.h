#pragma once
// The Abaqus input-deck writer: a kit model (kit/model/objects/vis_Model.h) as one deck of
// keyword, comment and data lines, in this order: "** $ <kit version>", *HEADING with the
// first solution property's title, nodes with their transforms, elements (with end
// releases and the heat-boundary section), node, element and face sets, couplings, the
// sections of the element properties, materials, contact pairs, the multipoint constraints
// and initial conditions of the first solution property, then one step per solution
// property (two when a class-1 property is followed by a class-3 one: one *BUCKLE step; a
// class-5 step followed by its substructure step) with its boundary conditions, loads and
// output requests.
//
// Node and element numbers are the grid function's user ids, or the kit indices of all
// nodes (elements) when two user ids repeat. Free reals are written through the kit's real
// formatter (kit/system/vis_Format.h) in 16 columns, trimmed, with "E"; node coordinates
// and equation coefficients in the 16-character exponent form with two exponent digits.
// Names: materials "MID<id>", element sets of a property "PID<id>" unless an element set
// holds exactly that property's elements, the generated set of all elements "EALL".
// Lines end in LF.
//
// The deck library of Abaqus input decks installs vis_ABAFwtWriteModel as its model
// writer (vdm_ABAFilWriteModel); nothing in a conversion calls it.
//
// Failures set the writer's error code and are reported under "vis_ABAFwtWriteModel":
// the file cannot be opened, or a write or the close fails (full disk): SYS_ERROR_FILE
// "path= %s"; no grid-function table: SYS_ERROR_NULLOBJECT "GridFun" (the file is left
// empty); an analysis type (solution-property value 0) other than 1 (structural) or 2
// (heat transfer), for which there are no element types, or a step naming more than 10
// load cases: SYS_ERROR_OPERATION, nothing written. Missing tables, cases or values are
// passed over; a null model: SYS_ERROR_NULLOBJECT "Model", nothing written. Creation failure: ("ABAFwt", SYS_ERROR_MEMORY, "Creation Failure").
#include <cstdio>

struct vis_Connect;
struct vis_EProp;
struct vis_GridFun;
struct vis_MProp;
struct vis_Model;
struct vis_TCurve;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntHash;
struct vsy_List;
struct vsy_PropSet;

enum { VIS_ABAFWT_NAMELEN = 256 };

struct vis_ABAFwt
{
    int ierr;
    std::FILE* file;
    vis_GridFun* gridfun; // not owned
    int numnode, numelem;
    int maxelemid, maxnodeid;
    int beamorient;       // largest orientation-value count of beams with element systems
    int nodeflag, elemflag; // 1: user ids repeat, indices are written
    int alleset;          // the set "EALL" exists
    int distcoup, kincoup; // couplings found among the rigid elements
    vis_Connect* connect;
    vsy_HashTable *csys, *mprop, *eprop, *elemdat, *icase, *lcase, *rcase, *mcase, *tcurve, *cpair, *nodesets,
        *elemsets, *entsets;
    vsy_List* sprop;
    int loadflags[7]; // *DLOAD, *CLOAD, *TEMPERATURE, *CFLUX, *DFLUX, *CFILM, *FILM of the step before
    vsy_IntHash* thickpids;         // properties whose elements carry node thicknesses
    char nodesetname[VIS_ABAFWT_NAMELEN]; // the set of the *NODE line
    vsy_IntDict* esetnames;         // ELSET names given on *ELEMENT lines
    vsy_HashTable* psetnames;       // property id -> set holding exactly its elements (owned texts)
    void* facenodes;                // the nodes of each face set, made for the first coupling
};

vis_ABAFwt* vis_ABAFwtBegin();
void vis_ABAFwtEnd(vis_ABAFwt* fwt);
void vis_ABAFwtWriteModel(vis_ABAFwt* fwt, vis_Model* model, const char* path);

// Number writing. Ending 0 writes nothing after the value, 1 "\n", 2 ",\n"; the separator
// flag writes ", " before it.
void vis_ABAFwt_WriteReal(std::FILE* file, int sep, double value, int ending);
// The first value with the separator flag, the others after ", ", the ending after the last.
void vis_ABAFwt_WriteReals(std::FILE* file, int sep, int count, const double* values, int ending);
void vis_ABAFwt_WriteEmptyField(std::FILE* file, int sep, int ending);
// ", <name>=<value>".
void vis_ABAFwt_WriteParamReal(std::FILE* file, const char* name, double value);
// The header and the names of the requested codes, nothing when none is requested.
void vis_ABAFwt_WriteOutputRequest(std::FILE* file, int count, const int* codes, const char* header,
                                   const int* flags, const char* const* names);
// The 16-character exponent form of node coordinates and equation coefficients.
void vis_ABAFwt_FormatExp(double value, char text[20]);

// The sections of the deck, in the order vis_ABAFwtWriteModel calls them.
void vis_ABAFwt_WriteNodes(vis_ABAFwt* fwt, std::FILE* file, int analysis);
void vis_ABAFwt_WriteElements(vis_ABAFwt* fwt, std::FILE* file, int analysis);
// Kind 1 node sets, any other element sets.
void vis_ABAFwt_WriteSets(vis_ABAFwt* fwt, std::FILE* file, int kind);
void vis_ABAFwt_WriteFaceSets(vis_ABAFwt* fwt, std::FILE* file);
void vis_ABAFwt_WriteAllElementSet(vis_ABAFwt* fwt, std::FILE* file);
void vis_ABAFwt_MapPropertySetNames(vis_ABAFwt* fwt, int numelem);
void vis_ABAFwt_PropertySetName(vis_ABAFwt* fwt, int pid, char* name);
// The Abaqus face number of kit face `face` (from 1) of a shape; 0 when there is none.
int vis_ABAFwt_FaceNumber(int shape, int face);

void vis_ABAFwt_WriteCouplings(vis_ABAFwt* fwt, std::FILE* file);
void vis_ABAFwt_WriteSections(vis_ABAFwt* fwt, std::FILE* file, int analysis);
void vis_ABAFwt_WriteOrientation(vis_ABAFwt* fwt, std::FILE* file, int code, const char* name, vsy_PropSet* written);
void vis_ABAFwt_OrientationName(const char* prefix, int code, char* name);
void vis_ABAFwt_WriteSurfaceBehavior(vis_ABAFwt* fwt, std::FILE* file, vis_EProp* eprop);
void vis_ABAFwt_FindNodeListSetName(vis_ABAFwt* fwt, int count, const int* nodes, char* name);
// Frees what FindNodeListSetName keeps for the deck.
void vis_ABAFwt_FreeFaceNodes(vis_ABAFwt* fwt);

void vis_ABAFwt_WriteConstraints(vis_ABAFwt* fwt, std::FILE* file, int id);
void vis_ABAFwt_WriteInitialConditions(vis_ABAFwt* fwt, std::FILE* file, int id);
// Kind 5: the retained degrees of freedom of a substructure step; else *BOUNDARY.
void vis_ABAFwt_WriteBoundary(vis_ABAFwt* fwt, std::FILE* file, int kind, int id);
void vis_ABAFwt_WriteLoads(vis_ABAFwt* fwt, std::FILE* file, vis_Model* model, int analysis, int count,
                           const int* ids);

void vis_ABAFwt_WriteContactPairs(vis_ABAFwt* fwt, std::FILE* file, int analysis);

void vis_ABAFwt_WriteMaterials(vis_ABAFwt* fwt, std::FILE* file);
// The merged temperature table of `count` value types of a material (defined here; the
// caller creates and ends it); *unset the number of types the material does not set.
void vis_ABAFwt_MergeMaterialCurves(vis_ABAFwt* fwt, vis_MProp* mprop, int count, const int* types,
                                    vis_TCurve* merged, int* unset);
