#pragma once
// The Fluent mesh writer: a kit model (kit/model/objects/vis_Model.h) as one Fluent mesh
// file of cells, faces grouped into zones and nodes, numbered from 1 and written in
// hexadecimal. The Fluent format library reaches it; the converter never calls it.
//
//   vis_FLUENTLwt* lwt = vis_FLUENTLwtBegin();
//   vis_FLUENTLwtInit(lwt, model);               // cells, zones and faces
//   vis_FLUENTLwtWriteModel(lwt, model, path);   // the mesh file
//   ... the accessors (for cell data files) ...
//   vis_FLUENTLwt_Destruct(lwt); vsy_ObjectEnd(lwt);
//
// Init keeps the solid (feature 1), plot (12, written as solid) and interface (14)
// elements of the grid function. Every element is reduced to its corners; corners of a
// linear quadrilateral or hexahedron closer than 4e-14 times its bounding-box diagonal are
// merged; an element with repeated corners collapses to a smaller shape (a hexahedron to a
// wedge or pyramid, any form without a rule to a polyhedron of its remaining faces) and is
// dropped when that changes its dimension. Cells found inverted are reversed when all
// checked cells are inverted, or when no face shared with a neighbour contradicts the
// inversion. Cells are grouped into cell zones by part (ascending part id), their faces
// are extracted once (an interior face belongs to the lower-numbered cell) and grouped into
// face zones: "interior default_interior-<part>", "interior interface-<p>-<q>" between two
// parts, "<type> <name>" under an interface element of the zone type the element names
// (its feature specification), "wall default_exterior-<part>" elsewhere. A model whose
// first cell is a triangle or quadrilateral is written in two dimensions (x and y, or x and
// z when every y is 0).
//
// Failures set the error code and are reported: Init without a grid function
// (SYS_ERROR_NULLOBJECT "GridFun"); a cell face shared by elements Init cannot class
// (SYS_ERROR_OPERATION "Improper solid interface, element= %d", "Excessive adjacency,
// element= %d"; the face zones are then missing); WriteModel without nodes or cells
// (SYS_ERROR_OPERATION "No nodes or cells defined", no file) and a file that cannot be
// opened, written or closed (SYS_ERROR_FILE "path= %s"). A repeated Init releases the
// tables of the one before.
#include <cstdio>

struct vis_Connect;
struct vis_GridFun;
struct vis_Model;
struct vis_FLUENTLwtTables; // the cells, zones and faces Init builds (owned)

struct vis_FLUENTLwt
{
    int ierr;
    std::FILE* file; // open only inside WriteModel
    vis_GridFun* gridfun;
    int numinnode, numinelem;
    vis_Connect* connect;
    vis_FLUENTLwtTables* tables;
    int zonetype; // the association that names zones: partid
    int numy, numz; // output nodes with a nonzero y, z coordinate
    int dimension;
    int numcell, numface, numnode;
    int faceent; // 2 edges in two dimensions, else 3 faces
    int numcellzone, numfacezone;
};

vis_FLUENTLwt* vis_FLUENTLwtBegin();
void vis_FLUENTLwt_Construct(vis_FLUENTLwt* lwt);
void vis_FLUENTLwt_Destruct(vis_FLUENTLwt* lwt);
void vis_FLUENTLwtInit(vis_FLUENTLwt* lwt, vis_Model* model);
void vis_FLUENTLwtWriteModel(vis_FLUENTLwt* lwt, vis_Model* model, const char* path);

void vis_FLUENTLwtDimension(vis_FLUENTLwt* lwt, int* dimension);
void vis_FLUENTLwtCounts(vis_FLUENTLwt* lwt, int* cells, int* faces, int* nodes);
void vis_FLUENTLwtNumCellZone(vis_FLUENTLwt* lwt, int* n);
// Zone 1..C: first and last cell number, zone type code (1 fluid, 17 solid) and the Fluent
// cell type of its cells (0 when they differ). A zone outside 1..C gives zeros.
void vis_FLUENTLwtCellZone(vis_FLUENTLwt* lwt, int zone, int* first, int* last, int* type, int* elemtype);
// The writer's element numbers of the zone's cells in cell order (as many as its cells).
void vis_FLUENTLwtCellZoneElem(vis_FLUENTLwt* lwt, int zone, int* elements);
// The model's element indices of the zone's cells in cell order: the writer numbers the
// elements it keeps, so its numbers differ from the model's once an element before a cell
// is left out (a shell, a beam); values of the model's states are found by these.
void vis_FLUENTLwtCellZoneModelElem(vis_FLUENTLwt* lwt, int zone, int* elements);
