#pragma once
// The reader kit's format library for HyperWorks H3D files (kit format code 44). The library
// never parses the file itself: it drives the H3D reader library (platform/h3d/h3dReader.h),
// which reads the file and hands its records to this library's callbacks. Like every format
// library it is driven through an interface object:
//
//   vdm_H3DLib* lib = vdm_H3DLibBegin();
//   vdm_DataFun* df = vdm_DataFunBegin();
//   vdm_H3DLibDataFun(lib, df);
//   vdm_DataFunOpen(df, 0, "model.h3d", VDM_H3DLIB_TYPE);
//   if (vdm_DataFunError(df)) ...
//   ... vdm_DataFunGetLibrary, vdm_DataFunReadDataset, vdm_DataFunGetObject ...
//   vdm_DataFunClose(df);
//   vdm_DataFunEnd(df);
//   vdm_H3DLibEnd(lib);
//
// The open (vdm_H3DLibModel.cpp) calls the reader library in a fixed order: file information,
// models, assemblies, components, systems, position pools, positions, elements, result
// information, entity sets and flexible bodies; it builds the connectivity (nodes in global
// coordinates, elements with their configuration's kit topology and node order), the pool
// and entity sets and the global property, and defines the standard model datasets. Every
// count and array a callback receives is checked against the pools it names: a block that
// names an undefined pool, an element whose node ids do not match its configuration or that
// uses a node the model does not have stops the read with code 8.
//
// The build has no real H3D reader library: the stand-in reads only H3D fixtures, so a real
// H3D file fails the open with code 6 "filename= %s" after the reader library's message.
//
// Every operation reports its failures under its own public name through the kit's error
// reporter (the open's under "vdm_H3DLibOpen", reader-library messages too) and leaves the
// code in the record's flag, which the interface's error slot reads and clears.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct H3DHandle;
struct vdm_DataFun;
struct vdm_Library;
struct vis_Connect;
struct vis_GProp;
struct vis_IdTran;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_IntHash;
struct vsy_IntVHash;

enum { VDM_H3DLIB_TYPE = 44 };

// Option bits (slot 2).
enum {
    VDM_H3DLIB_OPT_DOUBLE = 0x10,      // coordinates in double precision
    VDM_H3DLIB_OPT_COMPLEX = 0x100000  // complex results as one magnitude-and-phase dataset
};

// Open phases (GetInteger type 1).
enum {
    VDM_H3DLIB_PHASE_MODEL = 1,
    VDM_H3DLIB_PHASE_DEFINED = 2,
    VDM_H3DLIB_PHASE_RESULTS = 3
};

enum {
    VDM_H3DLIB_NAME = 81,   // model name, creator texts: 80 characters and the terminator
    VDM_H3DLIB_TEXT = 257,  // step text, entity set name
    VDM_H3DLIB_PATH = VSY_PATH_BYTES
};

// A row of the element configuration table (vdm_H3DElemConfig.cpp).
struct vdm_H3DElemConfig
{
    int config;
    char name[10]; // up to 9 characters; the associations take the first 8
    int shape;
    int maxi;
    int elemClass;
    int variant;
    int mapLength; // 0: identity
    const int* map; // kit node k takes the H3D node map[k]
};
enum { VDM_H3D_NUMCONFIGS = 31 };
extern const vdm_H3DElemConfig vdm_H3D_ElemConfigs[VDM_H3D_NUMCONFIGS];

// A row of the result-name tables (vdm_H3DResultNames.cpp): a datatype name (or the part
// before a recognised qualifier) and what its values are.
struct vdm_H3DResultRow
{
    const char* name;
    int kind;      // 1 scalar, 3 vector, 6 tensor
    int rtype;     // kit result type
    int ncomp;
    int offset;    // component offset
    int modeShape; // 2: a mode shape
    int section;   // 1 end A, 2 end B, -1 all, 0 none
    int negate;
    int index1, index2; // derived quantities, 0 none
    const char* text;   // name text, null none
    int recovery;       // recovery point 1 .. 4, 0 none
    int ncolumns;       // column map: 0 drop, k component k - 1, -k negated
    int columns[8];
};
enum { VDM_H3D_NUMRESULTNAMES = 144, VDM_H3D_NUMFORCENAMES1D = 41 };
extern const vdm_H3DResultRow vdm_H3D_ResultNames[VDM_H3D_NUMRESULTNAMES];
// The 1D element-force rows of OptiStruct 14 and later files, and the same rows as older
// files name them (the element name as name text).
extern const vdm_H3DResultRow vdm_H3D_ForceNames1D[VDM_H3D_NUMFORCENAMES1D];
extern const vdm_H3DResultRow vdm_H3D_ForceNames1DOld[VDM_H3D_NUMFORCENAMES1D];

// A qualifier after the first ':' of a datatype name.
struct vdm_H3DQualifier
{
    const char* name;
    int index; // derived quantity, 0 none
    int ncomp;
    int offset;
};
enum { VDM_H3D_NUMQUALIFIERS = 23 };
extern const vdm_H3DQualifier vdm_H3D_Qualifiers[VDM_H3D_NUMQUALIFIERS];

// The result directory's records (vdm_H3DLibResult.cpp).
struct vdm_H3DLayerList
{
    int pool;
    int count;
    int* positions; // section position of each layer
    int layout;     // packed: layout code << 24 | layers
    int corner;
    int fourth;
};

struct vdm_H3DDatatype
{
    int id;
    char name[VDM_H3DLIB_TEXT];
    char text[VDM_H3DLIB_TEXT];
    int type;
    int location; // 0 nodal, 1 elemental
    int kind;     // 1, 3, 6 or 0
    int numLists;
    int capLists;
    vdm_H3DLayerList* lists;
    int corner;       // OR of the lists' corner flags
    int firstFourth;  // the first list's fourth value
};

struct vdm_H3DSubcase
{
    char name[VDM_H3DLIB_TEXT];
    int id;
    int type;      // 1, 3 real; 2 complex
    int nodalType; // 1: positions with every simulation
    int numDatatypes;
    int* datatypes;
};

struct vdm_H3DSimulation
{
    int index;
    int subcase;
    char name[VDM_H3DLIB_TEXT];
    float value;
    int remesh;
    int eroded;
    int stepKind; // 0, 1 time, 2 frequency, 3 load factor, 4 vibration mode
};

struct vdm_H3DInfo
{
    int location;
    int pool;
    int layerIndex;
    int partFilter;
    int handle[3];
};

// The dataset infos of one (simulation, subcase, datatype, flag).
struct vdm_H3DInfoGroup
{
    int key[4];
    int count;
    int cap;
    vdm_H3DInfo* infos;
};

// One piece of a result dataset's values.
struct vdm_H3DEntry
{
    int simKey;
    int datatype;   // the datatype id; a flexible-body piece: minus its data kind
    int body;       // a flexible-body piece: the body's position
    int qualOffset;
    int compOffset;
    int section;
    int negate;
    int recovery;
    int ncolumns;
    int columns[8];
};

// The user pointer of every result dataset.
struct vdm_H3DSource
{
    int ncomp;
    int location; // 0 node, 1 element, 2 element node
    int complexMode; // 0 real, 2 magnitude, 4 phase, 6 both
    int sectioned;
    char sectionName[64]; // the "ELEM.SECT.E" dataset of a sectioned dataset
    int count;
    int cap;
    vdm_H3DEntry* entries;
    void* partner; // the phase dataset of a magnitude dataset
    int checkKind; // the system check: 2 element, 3 node, negative for a phase partner, 0 none
    int checkOpen; // still undecided while its data are examined
    int h3dType;
    void* linked;  // a system dataset: the result dataset whose values give the systems
};

// A flexible body: its data kinds with their entity counts.
struct vdm_H3DFlexbody
{
    int id;
    int second;
    float value1, value2;
    int numKinds;
    int kinds[16];
    int counts[16];
    int extras[16];
};

// The file record: what one open of the reader library keeps.
struct vdm_H3DFile
{
    H3DHandle* handle;
    int modelId;
    int modelKind; // 1: positional model
    int numModels;
    int modelValue;
    int numAssemblies;
    int numComponents;
    vsy_IntVHash* nodeMap;       // (pool, user id) -> node index
    vsy_IntVHash* elemMap;       // (pool, user id) -> element index
    vsy_IntHash* nodePoolFirst;  // positional model: pool -> its first node index
    vsy_IntHash* elemPoolFirst;  // positional model: pool -> the index of its block's first element
    vsy_IntHash* nodePoolStep;   // remeshed models: pool -> latest step
    vsy_IntVHash* elemPoolStep;  // (pool, configuration) -> latest step
    int mapMode;                 // 0 first read, 1 record only, 2 replay
    int resultSystemCode;        // -5, -9, -28 or 0
    vsy_IntHash* resultSysFirst; // pool -> first value of SetResultInfoValues
    vsy_IntHash* resultSysSecond;
    char setName[VDM_H3DLIB_TEXT];
    int setId;
    vis_IdTran* setNodes; // the current entity set's members, created on first use
    vis_IdTran* setElems;
    char creator[VDM_H3DLIB_NAME];
    char source[VDM_H3DLIB_NAME];
    char version[VDM_H3DLIB_NAME];
    char build[VDM_H3DLIB_NAME];
    int optistruct14;
    int firstPass;
    int hasFlexbodies;
    char fileName[VDM_H3DLIB_PATH];
    int simulation;
    // The result directory.
    vsy_HashTable* datatypes; // id -> vdm_H3DDatatype
    int numSubcases;
    int capSubcases;
    vdm_H3DSubcase* subcases; // in file order
    int numSims;
    int capSims;
    vdm_H3DSimulation* sims;  // by key - 1
    int numGroups;
    int capGroups;
    vdm_H3DInfoGroup* groups;
    vsy_IntVHash* groupIndex; // (simulation, subcase, datatype, flag) -> group + 1
    vsy_Dictionary* resultNames;  // name -> vdm_H3DResultRow
    vsy_Dictionary* qualifiers;   // name -> vdm_H3DQualifier
    vsy_Dictionary* defined;      // dataset name -> vdm_Dataset
    int currentSim;
    // While a dataset is read.
    void* readDataset;     // vdm_Dataset
    vdm_H3DSource* readSource;
    const vdm_H3DEntry* readEntry;
    const vdm_H3DInfo* readInfo;
    std::int64_t readLength;
    int readDatatype;      // the kit data type of the buffer
    int readPositions;     // 1: positions of a dataset are read
    int checking;          // 1: a system check examines the delivered blocks
    int readSystems;       // 1: the systems of a linked result dataset are read
    int dofCount;          // "DOF.CID.N:%d" datasets defined
    int ersCount;          // "ERS.CID.E:%d" datasets defined
    void* lastDefined;     // the dataset the latest result definition made or joined
    void* thickness;       // the element thickness dataset of the thickness subcase
    vis_IdTran* readSections; // per element its packed section word (sectioned datasets)
    vis_IdTran* readOffsets;  // per element where its values start (sectioned datasets)
    unsigned char* readPartial; // per element: its rows did not cover its nodes
    vsy_IntHash* lodPools;    // element pools left out (levels of detail)
    // A column read: per entity index its position in the list + 1 (0 not listed), the
    // list's slot sizes and starts (-1 not yet given) and the next free value.
    int* readSelect;
    std::int64_t* readSlotSize;
    std::int64_t* readOffsetsOut;
    std::int64_t readNext;
    // A remesh child: the simulations queued after its own (keys), and whether the records
    // above that belong to the root (datatypes, subcases, simulations, names, result systems)
    // are borrowed.
    int numBodies;
    int capBodies;
    vdm_H3DFlexbody* bodies;
    float* modalFrequencies; // the kind-0 values of the first body that has them
    int numModal;
    float* flexThickness;    // per element index (kind 59), null without
    int flexMode;            // what SetFlexData fills: 0 a result, 1 the modal values, 2 the thickness
    int numQueued;
    int capQueued;
    int* queued;
    int borrowed;
};

struct vdm_H3DLib
{
    int ierr;
    int openType; // 44 while open, 0 closed
    int options;
    int doubleprec; // option 0x10
    int complexone; // option 0x100000
    int undefmode;  // SetMode 1
    int mode2;      // SetMode 2
    int params[4];  // slot 17
    int numnodes;
    int numelems;
    int numdatasets;
    int status;
    char modelName[VDM_H3DLIB_NAME];
    char versionText[VDM_H3DLIB_NAME];
    std::int64_t elemNodeLength;
    int maxElemNode;
    vdm_Library* library;
    vis_Connect* connect;
    vis_GProp* gprop;
    vsy_Dictionary* epropNames; // element properties by name
    vsy_HashTable* eprops;      // by id
    vsy_HashTable* mprops;      // materials by id
    vdm_H3DFile* file;
    const char* messageName;    // "vdm_H3DLibOpen"
    vsy_HashTable* csys;        // system id -> vis_CoordSys
    int* nodeBuf;
    int nodeBufCap;
    vsy_HashTable* elemSets;    // id -> vis_IdTran
    vsy_HashTable* nodeSets;
    vsy_Dictionary* sections;   // "ELEM.SECT.E:%d" -> per element section words (vis_IdTran)
    int sectionCount;
    int elemSetCount;           // the highest key given out
    int nodeSetCount;
    vdm_H3DLib* parent;         // null for the root
    vdm_H3DLib* current;        // the root points to itself or to the selected child
    int numRemesh;              // the root's "REMESH.L" datasets
    int loaded;                 // a remesh child: its model is built
    int phase;
    char stepText[VDM_H3DLIB_TEXT];
};

// Life cycle. Begin: a new closed library, null without memory ("H3DLib", SYS_ERROR_MEMORY,
// "Creation Failure" reported). End: an open library is closed, then everything is freed.
vdm_H3DLib* vdm_H3DLibBegin();
void vdm_H3DLibEnd(vdm_H3DLib* lib);

// Makes the library the owner of the interface object and fills its slots: 1 SetMode,
// 2 option flags, 3 Open, 4 Close, 6 GetNumEntities, 7 the current directory, 9
// ReadDataset, 11 SetStatus, 13 Append (always refused), 14 the flag (read and cleared), 17
// the four integers, 18 SetConnect (refused), 19 the connectivity, 20 LibDataset, 23 to 26
// forwarded to the current directory, 28 GetInteger, 29 GetString, 30 number of domains (0),
// 33 ReadDatasetCols.
void vdm_H3DLibDataFun(vdm_H3DLib* lib, vdm_DataFun* datafun);

// mode 1 undefined marking, 2 kept for remeshed models; other: SYS_ERROR_ENUM "mode= %d".
void vdm_H3DLibSetMode(vdm_H3DLib* lib, int mode, int value);
void vdm_H3DLibSetOptions(vdm_H3DLib* lib, int flags);
// While open: SYS_ERROR_OPERATION; a status other than 1: SYS_ERROR_VALUE; both "status= %d".
void vdm_H3DLibSetStatus(vdm_H3DLib* lib, int status);
// Refused with nothing changed: domain above 0 ("Multiple domains not supported"), an open
// library ("Library already open"), a type other than 44 (SYS_ERROR_ENUM "type= %d"). A file
// the reader library cannot open: SYS_ERROR_FILE "filename= %s". A failed read leaves the
// library closed with everything freed.
void vdm_H3DLibOpen(vdm_H3DLib* lib, int domain, const char* path, int type);
// While closed: SYS_ERROR_OPERATION "Library not open".
void vdm_H3DLibClose(vdm_H3DLib* lib);
// Always SYS_ERROR_OPERATION "filename= %s, type= %d"; the flag is left at SYS_ERROR_FILE.
void vdm_H3DLibAppend(vdm_H3DLib* lib, const char* path, int type);
// entity type 1 nodes, 4 elements of the current library; other: SYS_ERROR_ENUM
// "entitytype= %d".
void vdm_H3DLibGetNumEntities(vdm_H3DLib* lib, int entitytype, int* count);
void vdm_H3DLibGetInteger(vdm_H3DLib* lib, int type, int* value);
void vdm_H3DLibGetString(vdm_H3DLib* lib, int type, char* text);
void vdm_H3DLibGetConnect(vdm_H3DLib* lib, vis_Connect** connect);
// Operation 1 enters the remeshed model of a library dataset, 2 leaves it, 3 returns to the
// root; other: SYS_ERROR_ENUM "oper= %d".
void vdm_H3DLibLibDataset(vdm_H3DLib* lib, int operation, int index);
// Fills a dataset of the current library (0 .. count - 1, else SYS_ERROR_VALUE "idst= %d").
void vdm_H3DLibReadDataset(vdm_H3DLib* lib, int index, void* data);
// The same for n entities; a model dataset is read whole and the first offset set to -2.
void vdm_H3DLibReadDatasetCols(vdm_H3DLib* lib, int index, int n, const int* ids, void* data,
                               std::int64_t* offsets);

// ---------------------------------------------------------------- the open (vdm_H3DLibModel.cpp)
// Runs the open sequence on a library whose model objects exist: 0, or the code (reported).
int vdm_H3DLib_OpenSequence(vdm_H3DLib* lib, const char* path);
// Frees the file record (a root library also closes the reader library's handle).
void vdm_H3DLib_FreeFile(vdm_H3DLib* lib);
// A failure under "vdm_H3DLibOpen" (the detail formatted); the code is returned and kept in
// the flag.
int vdm_H3DLib_Fail(vdm_H3DLib* lib, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// The result directory at the end of the open: 0, or the code (reported).
int vdm_H3DLib_Directory(vdm_H3DLib* lib);
// The model objects of an open or of a remesh child: 0 or SYS_ERROR_MEMORY.
int vdm_H3DLib_NewModel(vdm_H3DLib* lib);
// Model datasets of the library (a remesh child: no global property, material and property
// datasets): 0, or the code.
int vdm_H3DLib_DefineModel(vdm_H3DLib* lib);
// The coordinate systems of the file (a remesh child shares its root's).
inline vsy_HashTable* vdm_H3DLib_Systems(vdm_H3DLib* lib)
{
    while (lib->parent)
        lib = lib->parent;
    return lib->csys;
}
// Element systems of shell elements from the file's result system code.
void vdm_H3DLib_ElementSystems(vdm_H3DLib* lib);
// Installs the model callbacks.
void vdm_H3DLib_InstallModel(struct H3DReaderFunctionTable* table);
// Entering a remesh child: its model from the latest definition of every pool up to its
// simulation, then its datasets; 0, or the code (reported under "vdm_H3DLibLibDataset").
int vdm_H3DLib_LoadRemesh(vdm_H3DLib* child);
// Leaving a remesh child: its model and datasets released, ready to be entered again.
void vdm_H3DLib_ResetModel(vdm_H3DLib* child);
// The file's shell and solid properties and materials (vdm_H3DLibProp.cpp): 0, or the code.
int vdm_H3DLib_Properties(vdm_H3DLib* lib);
// Frees the directory's records of the file record.
void vdm_H3DLib_FreeDirectory(vdm_H3DLib* lib);
// Installs the directory's and the data callbacks.
void vdm_H3DLib_InstallResults(struct H3DReaderFunctionTable* table);
// Reads a result, positions (identifier 0) or eroded-elements (178) dataset into the
// buffer: 0, or the code (reported under "vdm_H3DLibReadDataset").
int vdm_H3DLib_ReadResult(vdm_H3DLib* lib, void* dataset, int id, void* data);
// The packed section layout of a layer list (layout code << 24 | layers; an empty list: one
// section) and each layer's section position, from the layers' kinds (7 bottom, 1 middle,
// 8 top, 0 other).
void vdm_H3D_LayerLayout(int count, const int* kinds, int* layout, int* positions);
// The same for the n entities of the user ids: entity k's values from offsets[k] (-1 for one
// without values), offsets[n] the end of the values; the buffer holds the listed entities'
// values.
int vdm_H3DLib_ReadResultCols(vdm_H3DLib* lib, void* dataset, int id, int n, const int* ids, void* data,
                              std::int64_t* offsets);
// "THICKNESS.EL": each element's thickness once per node (n > 0: the listed elements, with
// their offsets), as floats or (data type 4) doubles; 0 or the code.
int vdm_H3DLib_ReadThickness(vdm_H3DLib* lib, int n, const int* ids, void* data, int datatype,
                             std::int64_t length, std::int64_t* offsets);
// Frees a result dataset's source record (the library's user-pointer release).
void vdm_H3DLib_FreeSource(void* source);
// The configuration row of a configuration number; null for one the table does not hold.
const vdm_H3DElemConfig* vdm_H3D_FindConfig(int config);
