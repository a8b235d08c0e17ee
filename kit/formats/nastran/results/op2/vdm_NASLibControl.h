#pragma once
// Case control and parameters of an OUTPUT2 file: one solution property per subcase of the
// case control (CASECC) with the solution number, the parameters of PVT blocks as user
// values of the first one (UNITSYS sets the library's units), and the design cycle number
// of DESCYC and HISADD blocks.
#include <cstdint>

struct vdm_NASLib;
struct vdm_Dataset;
struct vsy_HashTable;
struct vsy_List;
struct vsy_Dictionary;
struct vsy_IntDict;
struct vis_IdTran;

struct vdm_NASControl
{
    vsy_List* sprops;        // vis_SProp by subcase ordinal (from 1)
    vsy_HashTable* bysubcase; // the same solution properties by subcase id (not owned)
    int solution;            // the first non-zero solution number
    int lastword9;           // word 9 of the last subcase record
    int nasprt;              // parameter NASPRT
    int machineprec;         // parameter OMACHPR = YES
    int btu;                 // parameter UNITBTU = YES
    int designcycle;         // DESCYC, HISADD
    int hasdesigncycle;
    vsy_HashTable* sets;     // EDT sets and groups: vis_IdTran of ids by running number
    int numsets;
    vsy_HashTable* nodesets; // the node and element sets they make at the model build
    vsy_HashTable* elemsets;
    int numnodesets;
    int numelemsets;
    vis_IdTran* boltnodes;   // EDT bolts: the bolt id of each node index, of each element index
    vis_IdTran* boltelems;
    vsy_Dictionary* boltnodedict; // the same maps under their name, for the id-name datasets
    vsy_Dictionary* boltelemdict;
    int nummodes;            // entries of the last eigenvalue table
    int eigendefined;        // the eigenvalue datasets are defined
    int matrixpos[4];        // XSOP2DIR positions (from 1) of GEOM1, MATK, MATM, MATV
    int nummatrices;         // matrix blocks met (EXTDB, MATK, MATM, MATV)
    vsy_Dictionary* entdofs; // the matrices' degrees of freedom (grid, component) by dataset name
    int numentdofs;
    // The degrees of freedom of the external superelement's GEOM1 (record 463): "grid/digit"
    // -> running number from 1.
    vsy_IntDict* dofkeys;
    int numdofkeys;
    vsy_Dictionary* profiles; // sparse matrix profiles (vsy_CVect) by "MAT.EQUN.D:%d"
    int numprofiles;
};

// The library's control record, created when first asked for; null when memory runs out
// (the library's error code is then set).
vdm_NASControl* vdm_NASLib_Control(vdm_NASLib* lib);
void vdm_NASControlEnd(vdm_NASControl* control);

// Record helpers of the block readers: up to n words of the current logical record (the
// number read; status as the record reader gives it, eof set on a failure); the rest of the
// current record passed over (nothing when status already ends it); the rest of the block
// passed over.
int vdm_NASLib_ReadWords(vdm_NASLib* lib, int n, int* words, int* status, int* eof);
void vdm_NASLib_FinishRecord(vdm_NASLib* lib, int* status, int* eof);
void vdm_NASLib_FinishBlock(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadCASECC(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadPVT(vdm_NASLib* lib, int* eof);
// EDT: bolts (the bolt id of each of their grids and elements, in the maps named "BOLT"),
// SET1 sets ("SET1-<n>") and, from producer variant 7 version 11, groups ("GROUP-<n>": the
// grids and the elements they list). A group name longer
// than 63 words or an unknown list marker fails: SYS_ERROR_FORMAT, "Datablock EDT".
void vdm_NASLib_ReadEDT(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadDESCYC(vdm_NASLib* lib, int* eof);
void vdm_NASLib_ReadHISADD(vdm_NASLib* lib, int* eof);
// The solution-property, set and bolt-map datasets (at the model build).
void vdm_NASLib_DefControl(vdm_NASLib* lib);
// The values of a bolt-map dataset ("ID.[BOLT]:N" 1090, ":E" 1091): 0, or an error code.
int vdm_NASLib_ReadBoltMap(vdm_NASLib* lib, vdm_Dataset* dataset, int id, int* values, std::int64_t length);

struct vdm_NASLoc;

// An eigenvalue table block (LAMA, LAMAS, LAMAF: real; CLAMA: complex), at its data: the
// entries of its tables are counted and, the first time a library meets one, its row
// datasets are defined (real: FREQ, MASS, STIFF, ORDER; complex: FREQ, DAMP; one row per
// mode), each with a locator of the block's data position, table code -38 (-41 complex)
// and the entry column it reads.
void vdm_NASLib_ReadLAMA(vdm_NASLib* lib, int* eof);
// The values of such a dataset: the column of every entry of the block's first table, as
// floats (rows values).
// Matrix blocks. XSOP2DIR keeps the positions of the matrices among the EXTDB blocks;
// EXTDB, MATK, MATM and MATV define a matrix dataset (stiffness 52, mass 53, load vector 54):
// a full symmetric lower triangle qualified REDUCED, otherwise its terms in order, with a
// locator of the block's data position, table code -31 and the result type.
void vdm_NASLib_ReadMatrix(vdm_NASLib* lib, int* eof);
// BHH, KHH, K4HH, MHH: a modal matrix dataset (component MODAL; damping, stiffness or mass
// by the name) of the trailer's size and precision, with a locator of table code -35; the
// block is passed over.
void vdm_NASLib_ReadModalMatrix(vdm_NASLib* lib, const int trailer[7], int* eof);
// The values of a matrix dataset of table code -31 (length values, as floats).
// The pairs (grid, component) of a degree-of-freedom dataset ("ENT.DOF.T:<n>"): 0, or an
// error code.
int vdm_NASLib_ReadEntDof(vdm_NASLib* lib, const char* name, int* values, std::int64_t length);
// The size ("MAT.SIZE.D", 5117: terms per column) and equation ("MAT.EQUN.D", 5118: the
// terms' degree-of-freedom numbers column by column) datasets of sparse matrices: 1 when the
// identifier is one of them.
int vdm_NASLib_ReadMatrixProfile(vdm_NASLib* lib, int id, const char* name, int* values, std::int64_t length);
// The packed lower triangle of a modal matrix (data type 2, 4, 6 or 7; length values).
void vdm_NASLib_ReadModalMatrixValues(vdm_NASLib* lib, const vdm_NASLoc* loc, void* values, std::int64_t length,
                                      int datatype);
void vdm_NASLib_ReadMatrixValues(vdm_NASLib* lib, const vdm_NASLoc* loc, float* values, std::int64_t length);
void vdm_NASLib_ReadEigenRows(vdm_NASLib* lib, const vdm_NASLoc* loc, float* values, std::int64_t rows);
