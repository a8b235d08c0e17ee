#pragma once
// Result entities of XDB databases (the results library's XDB form): the result-entity
// table, the scanner that defines datasets from an entity during the open, and the value
// reader.
#include <cstdint>

struct vdm_NASLib;
struct vdm_NASLoc;
struct vdm_Dataset;

// A row of the result-entity table: one (entity, result kind, location kind).
struct vdm_NASLibXdbRow
{
    const char* name;      // entity name, 8 characters
    const char* card;      // XDB element entity of the entity's elements (null: grid results)
    int form;              // complex form: 0 real, 5 real and imaginary, 6 magnitude and phase
    int cls;               // 1 grid points, 4 elements
    int elemnode;          // values per element node
    int sections;
    int ncomp;
    int transform;
    int same;              // one block serves every element node
    int rtype;             // kit result type
    const char* qualifier; // component qualifier text (null none)
    int kind;              // location kind
    int line;              // a line element's forces (shear and moment signs turned)
    int first[256];        // word positions counted from the end of the key (0 none)
    int second[256];       // positions of the imaginary or phase parts, laid out alike
};
extern const vdm_NASLibXdbRow vdm_NASLibXdbRows[];
extern const int vdm_NASLibXdbRowCount;
// Every result entity name, 8 characters each, in table order.
extern const char* const vdm_NASLibXdbEntityNames[];
extern const int vdm_NASLibXdbEntityCount;

// 1 when the reader serves the row: grid rows of kinds 0 and 9, element rows of kinds 0 and
// 12 with a known element card, one section, no transformation and no shared node block.
// Other rows (grid point forces, fluid grids, springs, dampers, masses, layered shells, bar
// stations and stress points, three-node beams, heat results, sectioned or transformed
// elements) are passed over.
int vdm_NASLib_xdbRowReadable(int row);

// The first row of an entity name from row `start` on (-1 none).
int vdm_NASLib_xdbRow(const char* name, int start);
// "SUBCTITL": the titles of each subcase (subcase 0 counts as 1); 0, or 1 when memory ran out.
int vdm_NASLib_xdbSubcaseTitles(vdm_NASLib* lib);
// Defines the datasets of one row over the current directory entry.
void vdm_NASLib_xdbScanResult(vdm_NASLib* lib, int subcase, int row);
// The values of a result dataset: whole (ncols 0) or for the locations cols (1-based
// indices), then offsets[k] is where cols[k]'s values start (-1 none came) and
// offsets[ncols] the total.
void vdm_NASLib_xdbReadValues(vdm_NASLib* lib, vdm_Dataset* dataset, vdm_NASLoc* loc, int ncols, const int* cols,
                              float* values, std::int64_t length, std::int64_t* offsets);
