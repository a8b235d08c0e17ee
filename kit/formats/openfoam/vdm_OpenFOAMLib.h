#pragma once
// The reader kit's format library for OpenFOAM cases (kit format code 40). A case is a
// directory tree: system/controlDict, polyMesh directories under constant (and under time
// directories for moving meshes), one directory per written time with a file per field,
// processor directories of a decomposed case and region directories of a multi-region case.
// The library is opened with the path of the case's controlDict:
//
//   vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_OpenFOAMLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "case/system/controlDict", VDM_OPENFOAMLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunLibDataset ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_OpenFOAMLibEnd(lib);
//
// Open checks the controlDict, derives the case directory, reads the region list
// (constant/regionProperties) and scans the whole tree once in byte order of the names
// (vdm_OpenFOAMLib_OpenCase): every file with a readable FoamFile header gets a file record
// in the file dictionary (its path, header texts, data position, processor, region, time
// and kind), every polyMesh directory a mesh-directory record that holds its mesh files by
// class. Data are read later, from the recorded positions, through the file reader
// vdm_OpenFOAMLibio. NumDomains runs the same scan without entering processor directories
// and answers the highest processor number + 1.
//
// The model (vdm_OpenFOAMLibMesh.cpp) is built from the polyMesh directories the library
// reads: points become nodes, every cell an element whose shape its faces decide (hexahedron,
// wedge, pyramid, tetrahedron, else a polyhedron of its face loops), cell zones parts,
// patches face sets and, with option 0x10000, boundary face elements (kit type 14) with a
// part each; cellSet and pointSet files become sets and the meshes of a decomposed case are
// joined where their processor patches meet. The fields (vdm_OpenFOAMLibField.cpp): every
// time directory is a state (numbered by its uniform/time index), every field of it one
// result dataset whose values, of all processors, are read when the dataset is read.
//
// A later time directory with a mesh of its own is read by a remesh sub-library: a record
// of this kind that shares the parent's file and mesh-directory dictionaries and its
// settings, listed in the parent's library as a dataset "REMESH.L:%d" without values; the
// interface's LibDataset slot enters it (1), leaves it (2) or returns to the top (3), and the
// other slots act on the library entered.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter and leaves the code in the record's flag, which the interface's error slot reads
// and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_DataFun;
struct vdm_Dataset;
struct vdm_Library;
struct vdm_OpenFOAMLibio;
struct vdm_OpenFOAMLibGroup;
struct vis_Connect;
struct vis_Model;
struct vis_GProp;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntDict;
struct vsy_IntVec;
struct vsy_IntVHash;
struct vsy_List;
struct vsy_RegExp;
struct vsy_VHashTable;

// The kit format code of OpenFOAM cases, the type Open takes.
enum { VDM_OPENFOAMLIB_TYPE = 40 };

// Option bits (vdm_OpenFOAMLibSetOptions).
enum {
    VDM_OPENFOAMLIB_OPT_DOUBLERESULTS = 0x2,  // points and results read as doubles
    VDM_OPENFOAMLIB_OPT_DOUBLE = 0x10,        // coordinates in double precision
    VDM_OPENFOAMLIB_OPT_BOUNDARY = 0x10000,   // boundary patch faces as elements of their own
    VDM_OPENFOAMLIB_OPT_PROCAPART = 0x800000  // processor boundaries kept apart
};

// Open phases (vdm_OpenFOAMLibGetInteger type 1).
enum {
    VDM_OPENFOAMLIB_PHASE_NEW = 0,
    VDM_OPENFOAMLIB_PHASE_OPENING = 1,
    VDM_OPENFOAMLIB_PHASE_MESH = 2,
    VDM_OPENFOAMLIB_PHASE_READY = 3
};

// Kinds of file records.
enum {
    VDM_OPENFOAMLIB_KIND_FIELD = 0,      // an ordinary file
    VDM_OPENFOAMLIB_KIND_LAGRANGIAN = 1, // under a "lagrangian" directory
    VDM_OPENFOAMLIB_KIND_TRACKS = 2      // under a directory whose name contains "cloudTracks"
};

enum {
    VDM_OPENFOAMLIB_PATH = VSY_PATH_BYTES, // bytes of a path, with its terminator
    VDM_OPENFOAMLIB_TEXT = 80,   // bytes of a header text kept in a file record
    VDM_OPENFOAMLIB_APINAME = 84,
    VDM_OPENFOAMLIB_CURFILE = 256, // bytes of the progress text (GetString type 2)
    VDM_OPENFOAMLIB_NAME = 256     // bytes of a patch name
};

// One file of the case with a readable header. Key in the file dictionary: its path.
struct vdm_OpenFOAMLibFile
{
    int processor;  // processor directory number, -1 outside processor directories
    int format;     // 1 ascii, 2 binary
    char cls[VDM_OPENFOAMLIB_TEXT];    // the header's class; empty without a header
    char object[VDM_OPENFOAMLIB_TEXT]; // its object
    char note[VDM_OPENFOAMLIB_TEXT];   // its note
    char region[VDM_OPENFOAMLIB_TEXT]; // "default_region" outside region directories
    char* path;     // directory and name joined with '/', owned
    int dirlen;     // the directory is the path's first dirlen characters
    char* meshdir;  // the nearest enclosing polyMesh directory; null when none; owned
    float time;     // the enclosing time directory's time, 0 outside time directories
    std::int64_t offset; // logical position where the data after the header begin
    int timeflag;   // under a time directory
    int meshflag;   // directly in a polyMesh directory
    int kind;       // VDM_OPENFOAMLIB_KIND_*
};

// One polyMesh directory. Key in the mesh-directory dictionary: its path.
struct vdm_OpenFOAMLibMeshDir
{
    vdm_OpenFOAMLibFile* boundary; // the mesh files found in it by class (not owned)
    vdm_OpenFOAMLibFile* points;
    vdm_OpenFOAMLibFile* neighbour;
    vdm_OpenFOAMLibFile* faces;
    vdm_OpenFOAMLibFile* owner;
    vdm_OpenFOAMLibFile* cellzones;
    vsy_IntVec* pointids; // local point, face, cell number -> model number
    vsy_IntVec* faceids;
    vsy_IntVec* cellids;
    vsy_IntDict* patchstart; // patch name -> first face in its face set (from 1)
    vsy_IntDict* patchsize;  // patch name -> number of faces
    vsy_Dictionary* zones;   // cell zone name -> vsy_IntVec of cells, while the mesh is built
    int regionmesh;          // the region mesh directory of a multi-region case
    char* path;              // owned
    int numpoints;           // points and cells of the mesh as read for a model (0 before)
    int numcells;
};

// One patch of a boundary file, while the model is built.
struct vdm_OpenFOAMLibPatch
{
    char name[VDM_OPENFOAMLIB_NAME];
    char type[VDM_OPENFOAMLIB_TEXT];
    char physicaltype[VDM_OPENFOAMLIB_TEXT];
    int nfaces;
    int startface;
    int processor;  // of the mesh directory, -1 outside processor directories
    double matchtolerance;
    vdm_OpenFOAMLibMeshDir* meshdir;
    int mesh;       // position of its mesh among those the model is built from
};

// What the face-element set of one patch carries (its user pointer, owned by the set's
// library): whether its values are kept, and the processor and region of its mesh.
struct vdm_OpenFOAMLibPatchSet
{
    char name[VDM_OPENFOAMLIB_NAME]; // the set's name in full (the set keeps 80 characters)
    int patchflag;  // 1 ordinary patch, 0 a processor patch kept apart (values not stored)
    int processor;
    char region[VDM_OPENFOAMLIB_TEXT];
};

struct vdm_OpenFOAMLib
{
    int ierr;
    int opentype; // 0 closed, 40 open
    char path[VDM_OPENFOAMLIB_PATH];      // the path given to Open
    char scratch[VDM_OPENFOAMLIB_PATH];   // copy of the path, cut while the case is derived
    char casedir[VDM_OPENFOAMLIB_PATH];   // the case root; "." without a directory above system
    char casedirfs[VDM_OPENFOAMLIB_PATH]; // the same, as the value of "$FOAM_CASE"
    char regionmeshdir[VDM_OPENFOAMLIB_PATH]; // casedir/constant/polyMesh of a multi-region case
    int multiregion;

    // Settings.
    unsigned int options;
    unsigned int doublecoords;   // option bit 0x10
    unsigned int doubleresults;  // option bit 2
    unsigned int procapart;      // option bit 0x800000
    unsigned int boundaryfaces;  // option bit 0x10000
    unsigned int fillundefined;  // SetMode 1
    unsigned int keepconnect;    // SetMode 2
    int status;                  // 1 read, 2 write

    // Model summary.
    int numnodes;
    int numelems;
    int numcells;
    int numfacesets;
    int numdatasets;
    int numelemsets;
    int numnodesets;
    int numfaceelemsets;
    int byteorder;  // binary data: -1 unknown, 0 as stored, 1 swapped
    int timesflag;  // the case has time directories

    vsy_HashTable* elemsets;     // set number -> vis_IdTran of elements
    vsy_HashTable* faceelemsets; // number -> vis_IdTran of one patch's boundary face elements
    vsy_HashTable* nodesets;     // set number -> vis_IdTran of nodes
    vsy_HashTable* facesets;     // set number -> vis_IdTran of element faces
    vsy_Dictionary* facesetnames; // patch group name -> face set
    vsy_Dictionary* procpatches;  // "%s %s" of region and patch name -> patch record
    vis_Connect* connect;
    vis_GProp* gprop;
    vdm_Library* library;
    vsy_IntDict* resultnames; // field name -> kit result type + 1
    vsy_RegExp* patchmatcher;
    vsy_Dictionary* elemsetnames;
    vsy_Dictionary* nodesetnames;
    int numprocessors; // highest processor directory number + 1

    // Remesh sub-libraries.
    int numremesh;
    vdm_Dataset** remeshdatasets;
    int* remeshindices;
    vdm_OpenFOAMLib* parent;  // the library that made this sub-library; null for the top
    vdm_OpenFOAMLib* current; // the library the dataset operations act on

    int scalarwidth; // binary reals: -1 unknown, 1 four bytes, 2 eight bytes
    int facecounter;
    int pointcounter;
    int faceconnectcounter;
    vsy_Dictionary* files;    // path -> vdm_OpenFOAMLibFile; shared with sub-libraries
    vsy_IntDict* regions;     // region name -> +n fluid, -n solid
    int regioncounter;
    vsy_Dictionary* meshdirs; // path -> vdm_OpenFOAMLibMeshDir; shared with sub-libraries
    int meshintime;
    float meshtime;
    vsy_Dictionary* pointmaps; // region name -> vsy_IntVec
    vsy_Dictionary* facemaps;
    vsy_Dictionary* cellmaps;
    int partcounter;
    char apiname[VDM_OPENFOAMLIB_APINAME]; // the operation in progress: token errors go under it
    vsy_List* states;          // time position (from 1) -> vsy_Dictionary of result records
    int phase;
    char curfile[VDM_OPENFOAMLIB_CURFILE];
    int countdomains;          // set while NumDomains runs
    int domain;                // 0 all processors; n > 0 only processor directory n-1
    vsy_IntDict* regionparts;  // region name -> part number
    vsy_VHashTable* particleoffsets;
    vsy_IntVHash* particletotals;
    vis_IdTran* nodemerge;
    int labelwidth; // binary labels: -1 unknown, 0 four bytes, 1 eight bytes

    int maxprocessor; // highest processor number seen by the scan, -1 when none
    vdm_OpenFOAMLibio* io; // the reader of the scan and the dataset reads
    int numtimes;     // the distinct times of the case's time directories, ascending
    float* times;
    vsy_List* apartsets; // face sets of processor patches kept apart (no set number)
};

vdm_OpenFOAMLib* vdm_OpenFOAMLibBegin();
// Initialises a record; a null record is reported ("OpenFOAM", SYS_ERROR_MEMORY, "Creation
// Failure"), as is a sub-object that cannot be made (the flag then stays SYS_ERROR_MEMORY).
void vdm_OpenFOAMLib_Construct(vdm_OpenFOAMLib* lib);
void vdm_OpenFOAMLib_Destruct(vdm_OpenFOAMLib* lib);
// Closes what is open and frees the record (the connectivity stays when SetMode 2 is set).
void vdm_OpenFOAMLibEnd(vdm_OpenFOAMLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 SetOptions, 3 Open, 4 Close, 6 GetNumEntities, 7 the current library's vdm_Library,
// 9 ReadDataset, 11 SetStatus, 13 Append (nothing), 14 the flag (read and cleared), 15
// WriteModel, 17
// (nothing), 19 the current library's connectivity, 20 LibDataset, 23 to 26 the current
// library's attribute value, number of datasets, number of attributes and dataset
// inquiry, 28 GetInteger, 29 GetString, 30 NumDomains (of the path last given to Open, as
// the slot hands none); the others stay empty.
void vdm_OpenFOAMLibDataFun(vdm_OpenFOAMLib* lib, vdm_DataFun* datafun);

// Stores the option bits (VDM_OPENFOAMLIB_OPT_*); never fails.
void vdm_OpenFOAMLibSetOptions(vdm_OpenFOAMLib* lib, unsigned int bits);
// mode 1 fill undefined, 2 keep the connectivity after Close; also applied to every
// remesh sub-library. Any other mode: SYS_ERROR_ENUM "mode= %d".
void vdm_OpenFOAMLibSetMode(vdm_OpenFOAMLib* lib, int mode, int value);
// 1 read or 2 write, only while closed: SYS_ERROR_OPERATION "status= %d" while open,
// SYS_ERROR_VALUE "status= %d" for another value.
void vdm_OpenFOAMLibSetStatus(vdm_OpenFOAMLib* lib, int status);
// Opens the case of the controlDict at path (type 40; another type: SYS_ERROR_OPERATION
// "Write unsupported"). domain n > 0 reads processor directory n-1 only. With status 2 the
// path is an output directory, created when missing. A failed open leaves the library
// closed with the code set.
void vdm_OpenFOAMLibOpen(vdm_OpenFOAMLib* lib, int domain, const char* path, int type);
// The highest processor directory number + 1 (1 without processor directories); the
// library stays closed.
void vdm_OpenFOAMLibNumDomains(vdm_OpenFOAMLib* lib, const char* path, int type, int* count);
void vdm_OpenFOAMLibClose(vdm_OpenFOAMLib* lib);
// Slot 15 of a library opened with status 2 on an output directory: the volume cells of the
// model (tetrahedra, pyramids, wedges, hexahedra, polyhedra) as system/controlDict and
// constant/polyMesh: points, faces (each face once, found by its three smallest corners;
// interior faces first), owner, neighbour, boundary (patches of the face sets
// "<name>_face_set<n>", of the element sets "<name>_elem_set<n>" and the remaining faces as
// the wall "unidentified", in name order) and a cellSet file per element set with cells,
// named after the set with path separators and ".." made harmless so that no set name
// writes outside polyMesh/sets. A model without cells writes nothing. Directory and file
// failures (full disk included): SYS_ERROR_FILE "Unable to create directory= %s" / "Unable
// to create file= %s".
void vdm_OpenFOAMLibWriteModel(vdm_OpenFOAMLib* lib, vis_Model* model);
// entity type 1 nodes, 4 elements (of the current library); other: SYS_ERROR_ENUM.
void vdm_OpenFOAMLibGetNumEntities(vdm_OpenFOAMLib* lib, int enttype, int* count);
// type 1 the current library's phase; other: SYS_ERROR_ENUM "type= %d".
void vdm_OpenFOAMLibGetInteger(vdm_OpenFOAMLib* lib, int type, int* value);
// type 2 the current library's file in progress (VDM_OPENFOAMLIB_CURFILE bytes); other:
// SYS_ERROR_ENUM "type= %d".
void vdm_OpenFOAMLibGetString(vdm_OpenFOAMLib* lib, int type, char* text);
void vdm_OpenFOAMLibGetLibrary(vdm_OpenFOAMLib* lib, vdm_Library** library);
void vdm_OpenFOAMLibGetConnect(vdm_OpenFOAMLib* lib, vis_Connect** connect);
// The flag, cleared, with those of the remesh sub-libraries: the first non-zero among them
// when the library's own is 0.
int vdm_OpenFOAMLibGetError(vdm_OpenFOAMLib* lib);
// oper 1 enters the remesh sub-library of dataset idst, 2 leaves the current one for its
// parent, 3 returns to the top library.
void vdm_OpenFOAMLibLibDataset(vdm_OpenFOAMLib* lib, int oper, int idst);
// Fills the buffer with the values of dataset idst of the current library.
void vdm_OpenFOAMLibReadDataset(vdm_OpenFOAMLib* lib, int idst, void* buffer);

// Internal steps, shared by the library's sources.
// Empties the model of an opening library: counters, the dataset directory, the
// connectivity, the global property, the set tables and dictionaries.
void vdm_OpenFOAMLib_InitModel(vdm_OpenFOAMLib* lib);
// Frees what an open made (the shared file and mesh-directory dictionaries only in the
// top library); the library is closed afterwards.
void vdm_OpenFOAMLib_Reset(vdm_OpenFOAMLib* lib);
// The case: controlDict, case directory, regions and the scan of the tree; 0 or the code
// reported. With countonly the scan stops there and processor directories are not entered.
int vdm_OpenFOAMLib_OpenCase(vdm_OpenFOAMLib* lib, int countonly);
// The region list of constant/regionProperties, when the file is there.
void vdm_OpenFOAMLib_ReadRegions(vdm_OpenFOAMLib* lib);
// Scans one directory of the case and everything below it; 0 or the code reported.
int vdm_OpenFOAMLib_ScanDirectory(vdm_OpenFOAMLib* lib, const char* directory, const char* region, int processor,
                                  int timeflag, float time, int meshflag, const char* meshdir, int depth, int kind);
// 1 when a directory name is a time (a sign or digit first, then digits, '.', 'e', 'E', '+'
// and '-', at most one '.' and one exponent), with its value.
int vdm_OpenFOAMLib_IsNumber(const char* name, float* value);
// The next token of the library's reader; a token error is reported under the operation
// in progress (SYS_ERROR_FILE) and left in the flag.
int vdm_OpenFOAMLib_NextToken(vdm_OpenFOAMLib* lib);
// A remesh sub-library for the time at position `position` (from 1) of the time list,
// made ready to be listed as "REMESH.L:<n>" with a "Time" attribute; 0 or the code reported.
int vdm_OpenFOAMLib_AddRemesh(vdm_OpenFOAMLib* lib, int position, float time);
// Adds the remesh datasets not yet listed to the library, after its other datasets; 0 or
// the code.
int vdm_OpenFOAMLib_ListRemesh(vdm_OpenFOAMLib* lib);

// The mesh (vdm_OpenFOAMLibMesh.cpp).
// Collects the times of the case and makes a remesh sub-library for every later time
// directory that holds a complete mesh; 0 or the code reported.
int vdm_OpenFOAMLib_FindTimes(vdm_OpenFOAMLib* lib);
// The position (from 0) of a time in the case's ascending times; -1 when it is none of them.
int vdm_OpenFOAMLib_TimePosition(const vdm_OpenFOAMLib* lib, float time);
// 1 when the library does not build its model from the mesh directory.
int vdm_OpenFOAMLib_SkipMesh(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibMeshDir* dir);
// Builds the library's model from its mesh directories and defines the model datasets;
// 0 or the code reported.
int vdm_OpenFOAMLib_ReadMesh(vdm_OpenFOAMLib* lib);
// Ends a face-element set with the record it carries.
void vdm_OpenFOAMLib_EndPatchSet(void* set);
// The mesh directory of the library's model for a processor and region; null when none.
vdm_OpenFOAMLibMeshDir* vdm_OpenFOAMLib_ModelMesh(vdm_OpenFOAMLib* lib, int processor, const char* region);
// Reads the points file of a mesh as a result: the coordinates of point i go to value
// 3 (node - 1) of the buffer, nodes by the point numbering of `numbering` (translated by the
// node merge map); 0 or the code reported.
int vdm_OpenFOAMLib_ReadPointValues(vdm_OpenFOAMLib* lib, vdm_OpenFOAMLibFile* file,
                                    vdm_OpenFOAMLibMeshDir* numbering, int dbl, void* buffer,
                                    std::int64_t length);

// The fields (vdm_OpenFOAMLibField.cpp).
// Numbers the states, groups the field files into result records and hands each time to
// the states of the library (top or remesh) that holds it; 0 or the code reported.
int vdm_OpenFOAMLib_FindResults(vdm_OpenFOAMLib* lib);
// Defines the result datasets of the library's states; 0 or the code reported.
int vdm_OpenFOAMLib_DefResults(vdm_OpenFOAMLib* lib);
// Fills the buffer of a result dataset with the values of its record's files; 0 or the
// code reported.
int vdm_OpenFOAMLib_ReadDatasetData(vdm_OpenFOAMLib* lib, vdm_Dataset* dataset, vdm_OpenFOAMLibGroup* record,
                                    void* buffer);
// Frees the per-state result dictionaries and their records.
void vdm_OpenFOAMLib_EndStates(vdm_OpenFOAMLib* lib);
// Frees the particle counts by time.
void vdm_OpenFOAMLib_EndParticleCounts(vdm_OpenFOAMLib* lib);
