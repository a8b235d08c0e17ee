#pragma once
// The XDB form of the Nastran results library (format code 33): what an open of an XDB
// database keeps beside the library record, the open itself and the model entity readers.
//
// The open (vdm_NASLib_OpenXDB) walks the directory of the page file (vdm_NASxdbio.h) three
// times: the first walk reads grid points, coordinate systems, element connections,
// properties, materials and the tables other entities refer to (node pools, ply tables,
// equivalence tables, time and frequency lists, eigenvalues); the second reads what depends
// on them (rigid elements, composite properties, heat-transfer boundary elements); then the
// model is finished and its datasets defined; the third reads constraints and loads. Every
// node, element, property and material goes through the builders the bulk-data reader
// uses, so a model read from an XDB database is the one read from its deck.
#include <cstdint>

struct vdm_NASLib;
struct vdm_NASxdbio;
struct vis_IdTran;
struct vsy_Concat;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntHash;
struct vsy_VHashTable;
struct vdm_NASLibXdbSet;

// An entry of the node-pool table ("RBEPOOL ").
struct vdm_NASLibXdbPool
{
    int next;        // the next pool of the chain, 0 at the end
    double value;
    int ids[12];
};

// The title, subtitle and label of a subcase.
struct vdm_NASLibXdbTitles
{
    char text[3][129];
    int words[7];          // "SUBCASE " record words 2 to 8
};

// An entry of the ply table ("PCOMPEXT").
struct vdm_NASLibXdbPlies
{
    int next;
    int mids[5];
    double thick[5];
    double angle[5];
};

struct vdm_NASLibXdb
{
    vdm_NASxdbio* io;
    char name[9];          // the current entry's name
    int group;             // its group number
    int subcase;
    int analysis;          // its analysis kind code
    int complexeig;        // "LAMC    " met
    int shelloffset;       // a shell offset was not zero
    int weld;              // a weld entity was read
    int quadratic;         // a quadratic element was met
    int numrods;           // rod elements (class 4, subclass 1)
    int numrbe3;
    int orientflags;       // model flags of shell orientations (0x4, 0x8)
    int orientnode;        // a line element is oriented by a node

    vsy_Dictionary* propdict;     // property objects until they are resolved
    vsy_Dictionary* scalarprops;  // element-defined properties by their values
    vsy_Concat* beamoffsets;
    vsy_Concat* beamorients;
    vsy_Concat* shellthick;
    vsy_Concat* matorients;

    int* elemtypes;        // element-type number of each element (index - 1)
    int elemtyperoom;
    vsy_HashTable* pools;  // vdm_NASLibXdbPool by pool id
    vsy_HashTable* plies;  // vdm_NASLibXdbPlies by table id
    vsy_HashTable* equiv;  // vsy_IntHash (element id -> code) by element-type number
    vsy_IntHash* elemkeys; // equivalence code -> element index
    int* pending;          // "EQEXING " pairs kept until the factor comes
    int numpending, pendingroom;

    vsy_HashTable* nodegroups;   // vis_IdTran of node indices by group number
    vsy_HashTable* elemgroups;
    int numnodegroups, numelemgroups;
    vsy_HashTable* rcases;       // vis_RCase by group number
    vsy_HashTable* lcases;       // vis_LCase by group number

    float tolvalue;        // word 13 of the time list
    float* times;          // time of state 1, 2, ... (index 0 unused)
    int numtimes, timesroom;
    float* frequencies;    // by mode (index 0 unused)
    int numfrequencies, frequenciesroom;
    float* eigenvalues;    // by mode, or real and imaginary parts at 2m - 1 and 2m
    int numeigenvalues, eigenvaluesroom;

    vsy_IntHash* internalnodes;  // internal grid id -> node index, built by the result scan
    vsy_VHashTable* resultsets;  // (subcase, state, row) -> locator of the dataset
    vsy_HashTable* titles;       // vdm_NASLibXdbTitles by subcase ("SUBCTITL", "SUBCASE")

    int numfluid, numstruct;     // elements of fluid and of structural materials
    vsy_IntHash* elemcodes;      // element id -> equivalence code ("EQEXINE ")
    vsy_HashTable* gpfpositions; // vsy_IntHash (position key -> node index) by subcase ("GPFP    ")
    vsy_Dictionary* sectlinks;   // element section tables of the result datasets, by name
    vsy_Dictionary* laylinks;    // their layer lists
    int sectcounter, laycounter;
    vdm_NASLibXdbSet* sets;      // result datasets whose elements carry sections or layers
    int numsets, setsroom;
};

// The open, given a library whose file name is stored; failures set the library's error
// code and are reported under "vdm_NASLibOpen".
void vdm_NASLib_OpenXDB(vdm_NASLib* lib);
// Serves dataset idst of an XDB library: model datasets and result values, whole (ncols 0)
// or for the locations cols with their offsets.
void vdm_NASLib_ReadXDB(vdm_NASLib* lib, const char* name, int idst, int ncols, const int* cols, void* values,
                        std::int64_t* offsets);
// Ends every table of the open and the page file.
void vdm_NASLib_CloseXDB(vdm_NASLib* lib);

// ------------------------------------------------------------- used by the entity readers

// The XDB columns of an element kind: its element-type number and the record word positions
// (from 0) of the id, property id, second id and first node (-1 none or placed by the
// reader), with its row in the element table.
struct vdm_NASLibXdbElem
{
    const char* name;  // XDB entity name, 8 characters
    int etype;
    int pid, second, first;
    int reader;        // VDM_NASXDB_READ_
};
enum {
    VDM_NASXDB_READ_GENERAL = 1,
    VDM_NASXDB_READ_LINE,
    VDM_NASXDB_READ_SHELL,
    VDM_NASXDB_READ_DAMP,
    VDM_NASXDB_READ_ELAS,
    VDM_NASXDB_READ_MASS,
    VDM_NASXDB_READ_CONM1,
    VDM_NASXDB_READ_CONM2,
    VDM_NASXDB_READ_CONROD,
    VDM_NASXDB_READ_CHBDYE,
    VDM_NASXDB_READ_CHBDYG,
    VDM_NASXDB_READ_CHBDYP,
    VDM_NASXDB_READ_WELD,
    VDM_NASXDB_READ_RIGID,
    VDM_NASXDB_READ_NONE
};
extern const vdm_NASLibXdbElem vdm_NASLibXdbElems[];
extern const int vdm_NASLibXdbElemCount;
// The row of an XDB entity name (null: not an element entity), and the element-table code
// of that name (the last row that carries it; -1 none).
const vdm_NASLibXdbElem* vdm_NASLib_xdbElem(const char* name);
int vdm_NASLib_xdbElemCode(const char* name);
// The element-type number of a Nastran card name (8 characters, blank-padded, as element
// associations 31 and 32 hold it): that of the element-table row of the name among the rows
// of an XDB entity name and the rows of the solid, cohesive and fluid kinds that name none;
// -1 for any other name.
int vdm_NASLib_xdbCardElemType(const char* card);

// The model entity readers: 0, or a nonzero value that ends the open (the library's error
// code set when a message was reported).
int vdm_NASLib_xdbGrid(vdm_NASLib* lib, int idword);
int vdm_NASLib_xdbCoordSys(vdm_NASLib* lib);
int vdm_NASLib_xdbElements(vdm_NASLib* lib, const vdm_NASLibXdbElem* kind);
int vdm_NASLib_xdbProperty(vdm_NASLib* lib);
int vdm_NASLib_xdbMaterial(vdm_NASLib* lib);
int vdm_NASLib_xdbRigid(vdm_NASLib* lib);
int vdm_NASLib_xdbPCOMP(vdm_NASLib* lib);
// CHBDYE, CHBDYG, CHBDYP: a boundary element without a topology (a CHBDYG of another node
// count than 3, 4, 6 or 8) is passed over with a report; the open goes on.
int vdm_NASLib_xdbBoundary(vdm_NASLib* lib);
// Elements met so far (the element result-type table grows with them).
bool vdm_NASLib_xdbSetElemType(vdm_NASLib* lib, int index, int etype);
