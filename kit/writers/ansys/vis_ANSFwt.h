#pragma once
// The ANSYS input writer: a kit model (kit/model/objects/vis_Model.h) as an ANSYS command
// input file that the project's ANSYS input library reads back. The file holds, in this
// order: "/COM, <kit version>", "/PREP7" and "/NOPR" (with a connectivity and the solve
// flag), the title and subtitle of the first solution property; coordinate systems (LOCAL,
// ids up to 10 written as id + 1000) and nodes (N, with rotation angles only where the
// node's system turns it); element types (ET with the keyoptions inline), real constants
// (R), elements (ESYS, TYPE, MAT, REAL, SECNUM, EN with EMORE continuation lines of eight
// node ids) and rigid links (CERIG, RBE3); sections (SECTYPE, SECDATA, SECCONTROL);
// materials (MP, MPTEMP, MPDATA); node and element sets as components (CMBLOCK); and one
// block of commands per solution property: ANTYPE and its options, initial conditions (IC),
// restraints (D, M), constraint equations (CE), loads (F, BF, SFE, BFE, ACEL, CGOMGA),
// output requests (OUTRES, OUTPR) and SOLVE. Lines end in a line feed.
//
// Element types come from the element's feature, spec, planar code, shape and order and
// the discipline of the first solution property (1 structural, 2 thermal); their numbers
// from the shared element type table (kit/writers/ansys/vis_ANSElem.h). A kit element of a
// shape other than its type's is written in the type's degenerate form (a tetrahedron as a
// SOLID185 brick with repeated nodes). A real set and a section are never in force
// together, and an element of neither clears the one in force. Node and element numbers
// are the grid function's user ids, or the kit indices of all nodes (elements) when two
// user ids repeat.
//
// Reals go through vis_ANSFwt_PutReal: the kit's real formatter (kit/system/vis_Format.h)
// with field width 16, an upper-case exponent and trailing zeros removed.
//
// Failures set the writer's error code and are reported under "vis_ANSFwtWriteModel": the
// file cannot be opened, or a write or the close fails (full disk): SYS_ERROR_FILE
// "path= %s"; no grid-function table: SYS_ERROR_NULLOBJECT "GridFun" (the file stays
// empty); an element whose shape neither its type nor one of the type's degenerate forms
// holds is left out: SYS_ERROR_OPERATION "element= %d, type= %s" (the rest is written).
// Missing tables, cases or values are passed over. Creation failure: ("ANSFwt",
// SYS_ERROR_MEMORY, "Creation Failure"); an unknown parameter: ("vis_ANSFwtSetParami",
// SYS_ERROR_ENUM, "type= %d").
#include <cstdio>

struct vis_Connect;
struct vis_EProp;
struct vis_GridFun;
struct vis_Model;
struct vis_TCurve;
struct vsy_HashTable;
struct vsy_List;

struct vis_ANSFwt
{
    int ierr;
    std::FILE* file;
    vis_GridFun* gridfun; // not owned
    int numnode, numelem;
    int nodecount, maxnodeid; // nodes written and the highest node id (orientation nodes go above)
    int solve;                // parameter 1: write /PREP7, /NOPR, /SOLUTION, SOLVE and FINISH
    int nodeflag, elemflag;   // 1: user ids repeat, indices are written
    vis_Connect* connect;
    vsy_HashTable *csys, *mprop, *eprop, *elemdat, *lcase, *rcase, *mcase, *tcurve, *icase, *nodesets, *elemsets;
    int* anstype; // element index -> ANSYS element type number (entries 1 .. numelem), during the write
    vsy_List* sprop;
};

vis_ANSFwt* vis_ANSFwtBegin();
void vis_ANSFwtEnd(vis_ANSFwt* fwt);
// Type 1: the solve flag (initially 1).
void vis_ANSFwtSetParami(vis_ANSFwt* fwt, int type, int value);
void vis_ANSFwtWriteModel(vis_ANSFwt* fwt, vis_Model* model, const char* path);
// The error code, cleared.
int vis_ANSFwtError(vis_ANSFwt* fwt);

// ---------------------------------------------------------------- the sections (internal)

// A real: mode 0 bare, 1 "," and the text, 2 as 1 but a lone "," for 0; then a newline when
// asked. PutReals writes n values in one mode, the newline after the last.
void vis_ANSFwt_PutReal(vis_ANSFwt* fwt, int mode, double value, int newline);
void vis_ANSFwt_PutReals(vis_ANSFwt* fwt, int mode, int n, const double* values, int newline);

// The ANSYS element type of an element: its name into name (at least 9 characters) and
// KEYOPT(1) .. KEYOPT(12) into keyopts[1 .. 12]; returns the type's number in the element
// table, 0 when the element has none (name "").
int vis_ANSFwt_ElemType(int discipline, int feature, int spec, int planar, int shape, int maxi, vis_EProp* eprop,
                        char* name, int* keyopts);

void vis_ANSFwt_WriteNodes(vis_ANSFwt* fwt);
void vis_ANSFwt_WriteElements(vis_ANSFwt* fwt, int discipline);
void vis_ANSFwt_WriteSections(vis_ANSFwt* fwt);
void vis_ANSFwt_WriteMaterials(vis_ANSFwt* fwt);
void vis_ANSFwt_WriteMptemp(vis_ANSFwt* fwt, vis_TCurve* curve);
void vis_ANSFwt_WriteMpdata(vis_ANSFwt* fwt, vis_TCurve* curve, const char* label, int material);
// table: the node sets (nodes 1) or the element sets (nodes 0).
void vis_ANSFwt_WriteSets(vis_ANSFwt* fwt, vsy_HashTable* table, int nodes);
void vis_ANSFwt_WriteIC(vis_ANSFwt* fwt, int id);
void vis_ANSFwt_WriteRestraints(vis_ANSFwt* fwt, int id, int sclass, int discipline);
void vis_ANSFwt_WriteCE(vis_ANSFwt* fwt, int id);
void vis_ANSFwt_WriteLoads(vis_ANSFwt* fwt, int id, int discipline);

// Shared by the sections: entity data of the model being written.
int vis_ANSFwt_NodeId(vis_ANSFwt* fwt, int index);
int vis_ANSFwt_ElemId(vis_ANSFwt* fwt, int index);
int vis_ANSFwt_NodeAssoc(vis_ANSFwt* fwt, int type, int node);
int vis_ANSFwt_ElemAssoc(vis_ANSFwt* fwt, int type, int element);
void vis_ANSFwt_Coords(vis_ANSFwt* fwt, int node, double x[3]);
void* vis_ANSFwt_Lookup(vsy_HashTable* table, int key);
// The direction cosines of a system at a global point (rows the local axes); 0 when the
// system is not in the model's table.
int vis_ANSFwt_SystemAt(vis_ANSFwt* fwt, int id, const double x[3], double cosines[9]);
