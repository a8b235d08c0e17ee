#pragma once
// The LS-DYNA keyword writer: a kit model (kit/model/objects/vis_Model.h) as one keyword
// file. It writes, in this order, "$ <kit version>", *KEYWORD and the title of the first
// solution property; coordinate systems (*DEFINE_COORDINATE_SYSTEM by origin, a point on
// x and a point in the x-y plane); nodes; elements (solids, shells, beams, masses; a wedge
// as the degenerate eight-node solid N4 N5 N2 N1 N6 N6 N3 N3, a tetrahedron and a pyramid
// with their last node repeated, a keyword line whenever the element's feature changes);
// parts with *SECTION_SOLID or *SECTION_SHELL; *MAT_ELASTIC of isotropic materials (a
// value given by a curve written 0); node and element sets; the single-point constraints of
// the first solution property's restraint case and the face pressures of its first load
// case (*LOAD_SEGMENT on a unit load curve); *END.
//
// Sets become keyword set cards that the project's keyword reader reads back: node sets
// *SET_NODE_LIST_TITLE with their names, shells of an element set *SET_SHELL_LIST, its
// solids and beams *SET_SOLID_GENERAL and *SET_BEAM_GENERAL with ELEM cards; members that
// are absent nodes or elements of no feature are left out, as are element sets of other
// element kinds.
//
// Node and element numbers are the grid function's user ids, or the kit indices of all
// nodes (elements) when two user ids repeat. A beam with an orientation vector in the
// element data of key 28 receives a third node one unit along its local y axis, numbered
// above every node and written as its own *NODE block before the element.
//
// Reals go through the kit's real formatter (kit/system/vis_Format.h) with the field
// width, an upper-case exponent and trailing zeros removed: a text of at most w - 2
// characters is written right-aligned in w - 1 columns and a blank, a longer one in w
// columns. Widths: 16 for node coordinates and masses, 10 elsewhere.
//
// Failures set the writer's error code and are reported once under
// "vis_D3DFwtWriteModel": the file cannot be opened, or a write or the close fails (full
// disk): SYS_ERROR_FILE "path= %s"; no grid-function table: SYS_ERROR_NULLOBJECT "GridFun"
// (the file stays empty). Missing tables, cases or values are passed over. Creation
// failure: ("D3DFwt", SYS_ERROR_MEMORY, "Creation Failure").
#include <cstdio>

struct vis_Connect;
struct vis_GridFun;
struct vis_Model;
struct vsy_HashTable;
struct vsy_List;

struct vis_D3DFwt
{
    int ierr;
    std::FILE* file;
    vis_GridFun* gridfun; // not owned
    int numnode, numelem;
    int nodecount, maxnodeid; // both advanced for every orientation node written
    int maxcurveid, loadcurve;
    int nodeflag, elemflag; // 1: user ids repeat, indices are written
    vis_Connect* connect;
    vsy_HashTable *csys, *mprop, *eprop, *elemdat, *lcase, *rcase, *mcase, *tcurve, *icase, *nodesets, *elemsets;
    vsy_List* sprop;
};

vis_D3DFwt* vis_D3DFwtBegin();
// Clears the error code and frees the writer.
void vis_D3DFwtEnd(vis_D3DFwt* fwt);
void vis_D3DFwtWriteModel(vis_D3DFwt* fwt, vis_Model* model, const char* path);
// A real in a field of width w, as described above.
void vis_D3DFwt_PutReal(vis_D3DFwt* fwt, double value, int w);
