#pragma once
// The Patran writer: a kit model (kit/model/objects/vis_Model.h) as one Patran neutral file,
// and one result state as a Patran nodal or element result file. The Patran format library
// (kit/formats/patran) reaches it through its write slots; the converter never calls it.
//
// The neutral file: a "$" line with the kit version, packets 25 (title) and 26 (summary:
// nodes, elements, materials, element properties, coordinate systems), 1 (nodes with their
// displacement frame and constraint flags), 2 (elements in Patran node order; a pyramid as
// shape 8 with its apex repeated, polygons and polyhedra left out, an interface element of
// special type 37 reduced to its first face, edge or node), 5 (coordinate systems), 6
// (pressures on faces and edges), 7 (forces and moments), 10 (prescribed temperatures of
// restraint cases, concentrated temperatures, initial temperatures), 8 (displacement
// constraints), 14 (multipoint constraints), 15 (heat fluxes at nodes), 16 and 17 (heat
// fluxes and convection on faces and edges), 21 (node and element sets as named
// components) and 99. Every real is 16 characters of the kit's exponent form, cut, not
// rounded; data cards of reals hold five.
//
// The result file (vis_PatLwtState.cpp): a nodal file (ids and five values a line, line 2
// with the largest of the first three components of a displacement) or an element file
// (id and shape code, six values a line; element-node values averaged over the element's
// nodes).
//
// Node and element numbers are the grid function's user ids, or the kit indices of all
// nodes (elements) when two user ids repeat.
//
// Failures set the writer's error code and are reported under the writing operation's
// name: the file cannot be opened, or a write or the close fails (full disk):
// SYS_ERROR_FILE "path= %s"; no grid function (an element result file, or any neutral
// file): SYS_ERROR_NULLOBJECT "GridFun" (the file stays empty). A multipoint constraint
// whose first coefficient is 0 has no form in packet 14: it is left out and reported
// (SYS_ERROR_OPERATION "MPC %d of case %d: first coefficient 0"), the file written on.
// Creation failure: ("PatLwt", SYS_ERROR_MEMORY, "Creation Failure").
#include <cstdio>

struct vis_Connect;
struct vis_GridFun;
struct vis_Model;
struct vis_RProp;
struct vis_State;
struct vsy_HashTable;

struct vis_PatLwt
{
    int ierr;
    std::FILE* file;
    vis_GridFun* gridfun; // not owned
    int numnode, numelem;
    int nodeflag, elemflag; // 1: user ids repeat, indices are written
    vis_Connect* connect;   // not owned
    vsy_HashTable *csys, *mprop, *eprop;
};

vis_PatLwt* vis_PatLwtBegin();
// Clears the error code and frees the writer.
void vis_PatLwtEnd(vis_PatLwt* lwt);
void vis_PatLwtWriteModel(vis_PatLwt* lwt, vis_Model* model, const char* path);
void vis_PatLwtWriteState(vis_PatLwt* lwt, vis_State* state, vis_RProp* rprop, const char* path);

// Shared by both files: the Patran shape code of kit shapes 0..7 (0 for others), the kit
// exponent form of a real in w characters with `digits` exponent digits at least, and the
// kit node list of an element put into Patran order (returns the new count; n when the
// element has no table row).
int vis_PatLwt_ShapeCode(int shape);
void vis_PatLwt_Real(double value, int w, char* text);
int vis_PatLwt_Order(int shape, int maxi, int maxj, int maxk, int n, const int* in, int* out);
// Closes the file; a write or close failure sets SYS_ERROR_FILE and reports it under name.
void vis_PatLwt_Close(vis_PatLwt* lwt, const char* name, const char* path);
