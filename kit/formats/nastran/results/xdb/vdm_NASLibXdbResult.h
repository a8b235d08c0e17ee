#pragma once
// Result entities of XDB databases (the results library's XDB form): the result-entity
// table, the scanner that defines datasets from an entity during the open, and the value
// reader.
#include <cstdint>

struct vdm_NASLib;
struct vdm_NASLoc;
struct vdm_Dataset;
struct vsy_CVect;
struct vsy_IntHash;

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
    int first[256];        // word positions counted from the end of the key (0 none)
    int second[256];       // positions of the imaginary or phase parts, laid out alike
    int sectkind;          // the section kind packed with the section count (vis_LayPosPack)
};

// A result dataset whose elements carry sections or layers: the element table (packed
// section kind and count of each element with values) and, for layered results, each
// element's layer numbers, kept until the end of the open gives the dataset its section and
// layer datasets and its length.
struct vdm_NASLibXdbSet
{
    vdm_Dataset* dataset;
    int row;
    int perloc;            // values per location
    vsy_IntHash* sections; // packed section word by element index (elements with values)
    vsy_CVect* layers;     // layer numbers by element (layered results)
};
extern const vdm_NASLibXdbRow vdm_NASLibXdbRows[];
extern const int vdm_NASLibXdbRowCount;
// Every result entity name, 8 characters each, in table order.
extern const char* const vdm_NASLibXdbEntityNames[];
extern const int vdm_NASLibXdbEntityCount;

// 1 when the reader serves the row. Rows whose word positions are not known (every position
// 0) and bar end values by station (location kind 6) are passed over.
int vdm_NASLib_xdbRowReadable(int row);

// The first row of an entity name from row `start` on (-1 none).
int vdm_NASLib_xdbRow(const char* name, int start);
// "SUBCTITL": the titles of each subcase (subcase 0 counts as 1); 0, or 1 when memory ran out.
int vdm_NASLib_xdbSubcaseTitles(vdm_NASLib* lib);
// "SUBCASE": words 2 to 8 of each subcase's record; 0, or 1 when memory ran out.
int vdm_NASLib_xdbSubcases(vdm_NASLib* lib);
// Defines the datasets of one row over the current directory entry.
void vdm_NASLib_xdbScanResult(vdm_NASLib* lib, int subcase, int row);
// "GPFP    ": the grid-point-force position keys of a subcase; 0, or 1 when memory ran out.
int vdm_NASLib_xdbGPFPositions(vdm_NASLib* lib, int subcase);
// "GPFV    ": applied loads, SPC and MPC forces and element nodal forces of the grid point
// force balance, one dataset each per subcase and state.
void vdm_NASLib_xdbScanGPFV(vdm_NASLib* lib, int subcase);
// End of the open: the section and layer datasets of sectioned and layered results and
// their lengths; 0, or 1 with the library's error code set.
int vdm_NASLib_xdbFinishResults(vdm_NASLib* lib);
// Frees the result tables of the open.
void vdm_NASLib_xdbEndResults(vdm_NASLib* lib);
// The values of a result dataset: whole (ncols 0) or for the locations cols (1-based
// indices), then offsets[k] is where cols[k]'s values start (-1 none came) and
// offsets[ncols] the total.
void vdm_NASLib_xdbReadValues(vdm_NASLib* lib, vdm_Dataset* dataset, vdm_NASLoc* loc, int ncols, const int* cols,
                              float* values, std::int64_t length, std::int64_t* offsets);
