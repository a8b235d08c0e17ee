#pragma once
// The universal-file writer: a kit model (kit/model/objects/vis_Model.h) as a universal
// file, and kit result states appended to such a file as datasets 2414.
//
// vis_SDRCLwtWriteModel writes, each between "    -1" lines and only when the model holds
// what it needs: the header 151 (texts of the global property), the units 164, the nodes
// 2411 and elements 2412 (universal descriptors and node orders; partial quadratic
// elements with 0 at their absent midside nodes, an interface element whose feaspec is 37
// as its first face, edge or node), the coordinate systems 18, the groups 2452 (a node set
// and an element set under one key and of one name make one group), the load sets 790 (a
// dataset per load kind: nodal forces, face and edge pressures, heat sources, heat fluxes,
// convection) and 792 (temperatures), the restraint sets 791 and the constraint sets 751.
//
// vis_SDRCLwtWriteState appends one dataset 2414: a header that names the result type (the
// universal number of the kit result type and its components, from the shared result-type
// table), the data characteristic, the analysis type and the load set, mode, time step and
// frequency by the solution class, then the values at nodes, on elements, on element
// layers or at element nodes (nodes in the 2412 order of the element); symmetric tensors in
// the order xx, xy, yy, xz, yz, zz. A writer numbers the datasets it writes 1, 2, 3, ...
//
// Reals: short reals are twelve-character exponent texts (five mantissa decimals, two
// exponent digits) right-aligned in 13 columns; long reals 22 characters (fifteen
// decimals) in 25 columns. Mantissas are cut, not rounded. Lines end in a line feed.
// Node and element numbers are the grid function's user ids, or the kit indices of all
// nodes (elements) when two user ids repeat.
//
// Failures set the writer's error code and are reported once under the operation's name:
// the file cannot be opened, or a write or the close fails (full disk): SYS_ERROR_FILE
// "path= %s"; no grid-function table (model; element-node state): SYS_ERROR_NULLOBJECT
// "GridFun"; a state of entities other than nodes and elements: SYS_ERROR_OPERATION
// "improper entity= %d"; a complex mode other than 1 and 5: SYS_ERROR_OPERATION "Improper
// State complex mode". Creation failure: ("SDRCLwt", SYS_ERROR_MEMORY, "Creation Failure").
#include <cstdio>

struct vis_Connect;
struct vis_GridFun;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vis_Units;
struct vsy_HashTable;

struct vis_SDRCLwt
{
    int ierr;
    std::FILE* file; // open only while an operation runs
    vis_GridFun* gridfun;
    int numnode, numelem;
    int sclass, physics, reserved; // 1, 1, 0 after Begin
    int nonlinear;
    int nodeflag, elemflag; // 1: user ids repeat, indices are written
    vis_Connect* connect;
    vis_Units* units;
    vsy_HashTable* csys;
    int ndatasets; // result datasets written
};

vis_SDRCLwt* vis_SDRCLwtBegin();
void vis_SDRCLwtWriteModel(vis_SDRCLwt* lwt, vis_Model* model, const char* path);
void vis_SDRCLwtWriteState(vis_SDRCLwt* lwt, vis_State* state, vis_RProp* rprop, const char* path);
// The writer is ended with vsy_ObjectEnd.

// The reals of the file, appended to its current line.
void vis_SDRCLwt_PutShort(vis_SDRCLwt* lwt, double value);
void vis_SDRCLwt_PutLong(vis_SDRCLwt* lwt, double value);
// The node order of a universal element descriptor for an element of the kit: the
// descriptor (0 when the element is not written) and the positions of its kit node list in
// file order. `feature` and `formulation` are the element's feature and two-dimensional
// formulation; `layout` the low 16 bits of maxj.
int vis_SDRCLwt_Descriptor(int shape, int count, int feature, int formulation, int spec, int layout, int* order);
// Whether the writing so far failed at the file: then SYS_ERROR_FILE "path= %s" under name.
void vis_SDRCLwt_Close(vis_SDRCLwt* lwt, const char* name, const char* path);
