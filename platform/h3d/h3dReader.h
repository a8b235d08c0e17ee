#pragma once
// The H3D reader library's calls, as the H3D format library of the reader kit uses them. The
// real library is closed and not part of this build: this stand-in reads H3D fixtures, text
// files of our own (platform/h3d/README.md), and refuses every other file, real H3D files
// included, with a message that says so.
//
// Use:
//   H3DHandle* h = Hyper3DImportOpen("model.h3d", 0, onMessage);   // null: not readable
//   h->user = myRecord;
//   H3DReaderFunctionTable* table = nullptr;
//   CreateH3DReaderFunctionTable(h, &table);
//   H3DInstall<H3D_CB_ADDMODEL>(table, myAddModel);   // and the others
//   Hyper3DReadFileInfo(h); Hyper3DReadModels(h); ...
//   Hyper3DImportClose(h);
//
// A read delivers the file's records in file order through the installed callbacks and
// returns true; it returns false when a callback returns false (the read stops there) or
// when the read fails, after a message through the message callback. A callback that is not
// installed is not called: its records are passed over.
//
// Every array handed to a callback stays valid only during the call. Counts handed over are
// the counts of the arrays beside them: a callback may rely on them (the stand-in bounds
// every count by the size of the file it read).
#include <cstdint>

struct H3DFixture; // the parsed file (the stand-in's own)
struct H3DHandle;

// Messages of the library: the handle is null while Hyper3DImportOpen runs.
typedef void (*H3DMessageFun)(H3DHandle* handle, const char* text);

struct H3DHandle
{
    void* user;        // for the caller: every callback reads it back
    void* destination; // for the caller: the destination of the current data read
    float version;     // the file's H3D version, after Hyper3DReadFileInfo
    H3DMessageFun message;
    H3DFixture* fixture;
};

// ---------------------------------------------------------------- records

// Positions (nodes) of one position pool.
struct H3DPositionBlock
{
    int poolId;
    int nameId;          // the pool's name (Hyper3DLookupString)
    int step;            // 0 for the base model, the simulation's number + 1 for remeshed ones
    int count;
    const float* x;      // count each
    const float* y;
    const float* z;
    const int* ids;      // count user ids, or null: the positions 1, 2, ...; an id 0 means the position
    const int* systems;  // count system ids (0 global), or null
};

// Elements of one element pool. The node ids are packed: element after element.
//   fixed (AddElements): one configuration and component; each element has the
//     configuration's node count;
//   variable (AddElementsVar): one configuration and component; element i has corners[i] +
//     extras[i] node ids, the corners first;
//   mixed (AddElementsMixed) and list (AddElementsList): configs[i], components[i] per
//     element, each with its configuration's node count;
//   mixed variable (AddElementsMixedVar): per element configuration, component and counts.
struct H3DElementBlock
{
    int poolId;
    int nameId;              // the pool's name (Hyper3DLookupString)
    int step;
    int positionPoolId;      // the pool of the nodes the elements use
    int count;
    const int* ids;          // count element ids, or null (an id 0 means the position)
    int config;              // fixed and variable blocks
    int component;
    int nodesPerElement;     // fixed blocks: the node ids of each element
    const int* nodeCounts;   // mixed and list blocks: count each, the node ids of each element
    const int* configs;      // mixed, mixed variable and list blocks: count each
    const int* components;
    const int* corners;      // variable blocks: count each
    const int* extras;
    std::int64_t numNodeIds; // the length of nodeIds
    const int* nodeIds;
};

// The values of one dataset for one pool (results).
struct H3DDataBlock
{
    int poolId;
    int count;               // entities
    const int* ids;          // count entity ids (0: the position in the block)
    int columns;             // value columns
    int rows;                // rows per entity (1, or the layers / nodes of an element)
    const float* first;      // count x rows x columns values: entity, row, column
    const float* second;     // the second parts of complex values, or null
    const int* systemIds;    // count, or null
    const int* systemFlags;  // count, or null
};

struct H3DSubcaseRecord
{
    const char* name;
    int id;
    int type;          // 1, 3 real; 2 complex
    int nodalType;     // 0 unknown, 1 every simulation has positions
    int numDatatypes;
    const int* datatypeIds;
};

struct H3DSimulationRecord
{
    int index;
    int subcaseId;
    const char* name;
    float value;
    int remesh;
    int eroded;
};

struct H3DDatatypeRecord
{
    int id;
    const char* name;
    const char* text;
    int type;          // the H3D data kind
    int location;      // 0 nodal, 1 elemental
    int numLayerLists;
};

struct H3DLayersRecord
{
    int datatypeId;
    int poolId;
    int count;
    const int* nameIds; // count
    char corner;
    int fourth;
    float fifth;
};

struct H3DDatasetInfoRecord
{
    int simIndex;
    int subcaseId;
    int first;
    int location;
    int poolId;
    int second;
    int distinction;
    int datatypeId;
    int layerIndex;
    int further1;
    float further2;
    int third;
    int partFilter;
    int fourth;
    int handle[3];
};

struct H3DFlexbodyRecord
{
    int id;
    int second;
    float value1;
    float value2;
    int numKinds;
    const int* kinds;  // numKinds each
    const int* counts;
    const int* extras;
};

// ---------------------------------------------------------------- callbacks

// Every callback returns true to go on, false to stop the read.
typedef bool (*H3D_SetFileInfoFun)(H3DHandle*, const char* creator, const char* source, int numModels,
                                   int second);
typedef bool (*H3D_AddModelFun)(H3DHandle*, const char* name, int id, int kind, int second);
typedef bool (*H3D_AddAssemblyFun)(H3DHandle*, const char* name, int id, int parentId);
typedef bool (*H3D_AddComponentFun)(H3DHandle*, const char* name, int id, int poolId, int assemblyId);
typedef bool (*H3D_AddPositionsFun)(H3DHandle*, const H3DPositionBlock* block);
typedef bool (*H3D_AddPositionPoolFun)(H3DHandle*, int poolId, int nameId, int count, const int* ids);
typedef bool (*H3D_AddElementsFun)(H3DHandle*, const H3DElementBlock* block);
typedef bool (*H3D_AddSystemFun)(H3DHandle*, int id, int type, const float* origin, const float* axes);
typedef bool (*H3D_AddEntitySetFun)(H3DHandle*, const char* name, int id);
typedef bool (*H3D_AddEntitySetMembersFun)(H3DHandle*, int poolId, int type, int count, const int* ids, int range);
typedef bool (*H3D_AddErodedElementsFun)(H3DHandle*, int poolId, int count, const int* ids);
typedef bool (*H3D_SetResultInfoFun)(H3DHandle*, const char* name, int kind, int count);
typedef bool (*H3D_SetResultInfoValuesFun)(H3DHandle*, int first, int poolId, int second);
typedef bool (*H3D_AddSubcaseFun)(H3DHandle*, const H3DSubcaseRecord* record);
typedef bool (*H3D_AddSimulationFun)(H3DHandle*, const H3DSimulationRecord* record);
typedef bool (*H3D_AddDatatypeFun)(H3DHandle*, const H3DDatatypeRecord* record);
typedef bool (*H3D_AddLayersFun)(H3DHandle*, const H3DLayersRecord* record);
typedef bool (*H3D_AddDatasetInfoFun)(H3DHandle*, const H3DDatasetInfoRecord* record);
typedef bool (*H3D_SetDatasetDataFun)(H3DHandle*, const H3DDataBlock* block);
typedef bool (*H3D_AddFlexbodiesFun)(H3DHandle*, const H3DFlexbodyRecord* record);
typedef bool (*H3D_SetFlexDataFun)(H3DHandle*, const H3DDataBlock* block);
typedef bool (*H3D_IgnoredFun)(H3DHandle*, const void* record);

// Pointer indices of the function table.
enum {
    H3D_CB_SETFILEINFO = 1,
    H3D_CB_ADDMODEL = 5,
    H3D_CB_ADDASSEMBLY = 7,
    H3D_CB_ADDCOMPONENT = 9,
    H3D_CB_ADDPOSITIONS = 13,
    H3D_CB_ADDPOSITIONPOOL = 14,
    H3D_CB_ADDELEMENTS = 15,
    H3D_CB_ADDELEMENTSVAR = 16,
    H3D_CB_ADDELEMENTSMIXED = 17,
    H3D_CB_ADDELEMENTSMIXEDVAR = 18,
    H3D_CB_ADDELEMENTSLIST = 19,
    H3D_CB_ADDSYSTEM = 24,
    H3D_CB_IGNORED31 = 31,
    H3D_CB_ADDENTITYSET = 32,
    H3D_CB_ADDENTITYSETMEMBERS = 33,
    H3D_CB_IGNORED34 = 34,
    H3D_CB_ADDERODEDELEMENTS = 35,
    H3D_CB_SETRESULTINFO = 50,
    H3D_CB_SETRESULTINFOVALUES = 51,
    H3D_CB_ADDSUBCASE = 53,
    H3D_CB_ADDSIMULATION = 57,
    H3D_CB_ADDDATATYPE = 59,
    H3D_CB_ADDLAYERS = 60,
    H3D_CB_ADDDATASETINFO = 61,
    H3D_CB_SETDATASETDATA = 63,
    H3D_CB_ADDFLEXBODIES = 65,
    H3D_CB_IGNORED66 = 66,
    H3D_CB_SETFLEXDATA = 67,
    H3D_CB_COUNT = 80
};

typedef void (*H3DCallback)();

// The function table: an array of callback pointers by index (null: not installed).
struct H3DReaderFunctionTable
{
    H3DCallback entries[H3D_CB_COUNT];
};

// The callback type of each index.
template <int Index>
struct H3DCallbackType;
#define H3D_CALLBACK_TYPE(index, type) \
    template <>                        \
    struct H3DCallbackType<index>      \
    {                                  \
        typedef type Type;             \
    }
H3D_CALLBACK_TYPE(H3D_CB_SETFILEINFO, H3D_SetFileInfoFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDMODEL, H3D_AddModelFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDASSEMBLY, H3D_AddAssemblyFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDCOMPONENT, H3D_AddComponentFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDPOSITIONS, H3D_AddPositionsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDPOSITIONPOOL, H3D_AddPositionPoolFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDELEMENTS, H3D_AddElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDELEMENTSVAR, H3D_AddElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDELEMENTSMIXED, H3D_AddElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDELEMENTSMIXEDVAR, H3D_AddElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDELEMENTSLIST, H3D_AddElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDSYSTEM, H3D_AddSystemFun);
H3D_CALLBACK_TYPE(H3D_CB_IGNORED31, H3D_IgnoredFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDENTITYSET, H3D_AddEntitySetFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDENTITYSETMEMBERS, H3D_AddEntitySetMembersFun);
H3D_CALLBACK_TYPE(H3D_CB_IGNORED34, H3D_IgnoredFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDERODEDELEMENTS, H3D_AddErodedElementsFun);
H3D_CALLBACK_TYPE(H3D_CB_SETRESULTINFO, H3D_SetResultInfoFun);
H3D_CALLBACK_TYPE(H3D_CB_SETRESULTINFOVALUES, H3D_SetResultInfoValuesFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDSUBCASE, H3D_AddSubcaseFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDSIMULATION, H3D_AddSimulationFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDDATATYPE, H3D_AddDatatypeFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDLAYERS, H3D_AddLayersFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDDATASETINFO, H3D_AddDatasetInfoFun);
H3D_CALLBACK_TYPE(H3D_CB_SETDATASETDATA, H3D_SetDatasetDataFun);
H3D_CALLBACK_TYPE(H3D_CB_ADDFLEXBODIES, H3D_AddFlexbodiesFun);
H3D_CALLBACK_TYPE(H3D_CB_IGNORED66, H3D_IgnoredFun);
H3D_CALLBACK_TYPE(H3D_CB_SETFLEXDATA, H3D_SetFlexDataFun);
#undef H3D_CALLBACK_TYPE

// Installs a callback at its index; a function of another type does not compile.
template <int Index>
void H3DInstall(H3DReaderFunctionTable* table, typename H3DCallbackType<Index>::Type function)
{
    table->entries[Index] = reinterpret_cast<H3DCallback>(function);
}

// The callback at its index, typed (null when not installed).
template <int Index>
typename H3DCallbackType<Index>::Type H3DCallbackAt(const H3DReaderFunctionTable* table)
{
    return reinterpret_cast<typename H3DCallbackType<Index>::Type>(table->entries[Index]);
}

// ---------------------------------------------------------------- calls

// Opens a file for reading (flags: 0). Null, after a message, when the file cannot be read:
// missing, not a fixture (a real H3D file: this build reads none), or a fixture with a fault.
H3DHandle* Hyper3DImportOpen(const char* fileName, int flags, H3DMessageFun message);
void Hyper3DImportClose(H3DHandle* handle);
// The handle's function table, all entries null at first; false without a handle.
bool CreateH3DReaderFunctionTable(H3DHandle* handle, H3DReaderFunctionTable** table);
// The text of a name id; null when the id names none.
const char* Hyper3DLookupString(H3DHandle* handle, int nameId);

bool Hyper3DReadFileInfo(H3DHandle* handle);
bool Hyper3DReadModels(H3DHandle* handle);
// False (with a message) for a model the file does not hold.
bool Hyper3DSetModelToRead(H3DHandle* handle, int modelId);
bool Hyper3DReadAssemblies(H3DHandle* handle);
bool Hyper3DReadComponents(H3DHandle* handle);
bool Hyper3DReadSystems(H3DHandle* handle);
bool Hyper3DReadPositionPools(H3DHandle* handle);
// The positions and elements of the base model (step 0).
bool Hyper3DReadPositions(H3DHandle* handle);
bool Hyper3DReadElements(H3DHandle* handle);
bool Hyper3DReadResults(H3DHandle* handle);
bool Hyper3DReadEntitySets(H3DHandle* handle);
bool Hyper3DReadFlexbodyCount(H3DHandle* handle, int first, int second, void* record);
bool Hyper3DReadDatatypes(H3DHandle* handle);
bool Hyper3DReadSubcases(H3DHandle* handle);
bool Hyper3DReadSimulations(H3DHandle* handle, int subcaseId);
bool Hyper3DReadDatasets(H3DHandle* handle, int simIndex, int subcaseId);
// The positions and elements a remeshed simulation brings.
bool Hyper3DReadPositionsR(H3DHandle* handle, int simIndex, int subcaseId);
bool Hyper3DReadElementsR(H3DHandle* handle, int simIndex, int subcaseId);
bool Hyper3DReadErodedElements(H3DHandle* handle, int simIndex, int subcaseId);
// The values of a dataset info (its three handle values); the destination is kept in the
// handle for the data callback.
bool Hyper3DReadDatasetData(H3DHandle* handle, int h1, int h2, int h3, void* destination);
bool Hyper3DReadFlexbodyEntityCount(H3DHandle* handle, int bodyId, int kind, int* count);
bool Hyper3DReadFlexDataType(H3DHandle* handle, int bodyId, int kind, int simIndex, void* destination);
bool Hyper3DReadFlexbodyEntityIDs(H3DHandle* handle, int bodyId, int kind, int count, int* ids);

// Properties and materials, block by block: the number of blocks, the entries of a block,
// then the block's arrays (sized by the caller for that many entries).
struct H3DPropShellBlock
{
    int* ids;        // count
    int* nameIds;    // count
    int* ints;       // 4 per entry
    float* reals;    // 6 per entry
    int numGroups;   // element groups of the block
    int* groupProps; // up to maxGroups: the property of each group
    int* groupPools; // up to maxGroups
    int* groupCounts;
    int maxGroups;
    int* groupIds;   // the elements of the groups, up to maxGroupIds
    std::int64_t maxGroupIds;
};
struct H3DPropSolidBlock
{
    int* ids;
    int* nameIds;
    int* ints;    // 1 per entry
    float* reals; // 1 per entry
    int numGroups;
    int* groupProps;
    int* groupPools;
    int* groupCounts;
    int maxGroups;
    int* groupIds;
    std::int64_t maxGroupIds;
};
struct H3DMaterialBlock
{
    int* ids;
    int* nameIds;
    float* reals; // the kind's values per entry (1: 12, 2: 21, 8: 16, 9: 23)
};
bool Hyper3DCountPropShellBlocks(H3DHandle* handle, int* count);
bool Hyper3DCountPropShells(H3DHandle* handle, int block, int* count, int* groups, std::int64_t* groupIds);
bool Hyper3DReadPropShellBlock(H3DHandle* handle, int block, H3DPropShellBlock* out);
bool Hyper3DCountPropSolidBlocks(H3DHandle* handle, int* count);
bool Hyper3DCountPropSolids(H3DHandle* handle, int block, int* count, int* groups, std::int64_t* groupIds);
bool Hyper3DReadPropSolidBlock(H3DHandle* handle, int block, H3DPropSolidBlock* out);
bool Hyper3DCountMaterial1Blocks(H3DHandle* handle, int* count);
bool Hyper3DCountMaterial1s(H3DHandle* handle, int block, int* count);
bool Hyper3DReadMaterial1Block(H3DHandle* handle, int block, H3DMaterialBlock* out);
bool Hyper3DCountMaterial2Blocks(H3DHandle* handle, int* count);
bool Hyper3DCountMaterial2s(H3DHandle* handle, int block, int* count);
bool Hyper3DReadMaterial2Block(H3DHandle* handle, int block, H3DMaterialBlock* out);
bool Hyper3DCountMaterial8Blocks(H3DHandle* handle, int* count);
bool Hyper3DCountMaterial8s(H3DHandle* handle, int block, int* count);
bool Hyper3DReadMaterial8Block(H3DHandle* handle, int block, H3DMaterialBlock* out);
bool Hyper3DCountMaterial9Blocks(H3DHandle* handle, int* count);
bool Hyper3DCountMaterial9s(H3DHandle* handle, int block, int* count);
bool Hyper3DReadMaterial9Block(H3DHandle* handle, int block, H3DMaterialBlock* out);

// The first line of every fixture names the format and its version.
#define H3D_FIXTURE_MAGIC "QUENDOR-H3D-FIXTURE"
enum { H3D_FIXTURE_VERSION = 1 };
