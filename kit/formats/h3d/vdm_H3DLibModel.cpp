// The H3D library's open: the order of the reader-library calls and the callbacks that turn
// the file's records into the connectivity, the pool and entity sets, the coordinate systems
// and the global property.
//
// The reader library hands its records to the callbacks below; each finds its library through
// the handle's user field. A callback checks what it receives against the pools it names (an
// undefined pool, a node or element count beyond the arrays handed over, an element node the
// model does not have) and stops the read with code 8 when it does not hold.
#include "kit/formats/h3d/vdm_H3DLib.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/h3d/h3dReader.h"

namespace {

const char* const kOpen = "vdm_H3DLibOpen";
enum { kNodeFlags = 0x1, kNodeDouble = 0x10, kElemFlags = 1041, kElemFlagsFlex = 3089 };
enum { kElemSetId = 1019, kNodeSetId = 1021 };

// Callbacks find their library through the handle's user field; a null handle yields null, which
// Stop treats as a reason to end the read.
vdm_H3DLib* LibOf(H3DHandle* handle)
{
    return handle ? static_cast<vdm_H3DLib*>(handle->user) : nullptr;
}

// The message of the reader library while it opens a file (no library is attached to a
// handle yet); the kit is single-threaded.
char g_openMessage[1024];

// Reader-library messages: reported under the library's message name with code 8. A message
// of the open is kept and joins the open's own failure (code 6, "filename= %s") as the line
// that says why.
void Message(H3DHandle* handle, const char* text)
{
    // The user field is read before anything else so that a message arriving before OpenSequence
    // attaches the library goes to g_openMessage instead of the error reporter.
    vdm_H3DLib* lib = LibOf(handle);
    if (!lib) {
        // Only the latest message is kept, cut to the buffer's size, and OpenSequence reports it
        // after its own failure.
        vsy_StringCopyN(text ? text : "", g_openMessage, sizeof g_openMessage);
        return;
    }
    // Setting the flag makes the next Stop check return true, so the callback that follows ends
    // the read, and Call returns this code rather than its generic "failed" one.
    vsy_ErrorReport(lib->messageName, SYS_ERROR_OPERATION, text ? text : "");
    lib->ierr = SYS_ERROR_OPERATION;
}

// Every callback begins with this check, so after one failure each later record is refused without
// being looked at.
bool Stop(vdm_H3DLib* lib)
{
    return lib == nullptr || lib->ierr != 0;
}

void SetStep(vdm_H3DLib* lib, const char* text)
{
    // The step text names the reader call in progress, cut to VDM_H3DLIB_TEXT bytes.
    vsy_StringCopyN(text, lib->stepText, VDM_H3DLIB_TEXT);
}

// The step text is set before the call; a false result without a message of the reader
// library is reported too, so that the open never ends silently.
int Call(vdm_H3DLib* lib, const char* step, bool (*read)(H3DHandle*))
{
    SetStep(lib, step);
    const bool ok = read(lib->file->handle);
    // The flag is checked before the call's result because a callback may already have reported a
    // more precise code, such as SYS_ERROR_MEMORY, that should not be replaced.
    if (lib->ierr != 0)
        return lib->ierr;
    if (!ok)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "%s failed", step);
    return 0;
}

bool Grow(vdm_H3DLib* lib, int n)
{
    // The buffer grows to exactly n ints, not by doubling, and is kept between elements;
    // AddElement asks for 2 * n so that one allocation holds both the looked-up nodes and the
    // reordered ones.
    if (n <= lib->nodeBufCap)
        return true;
    int* grown = static_cast<int*>(vsy_ReallocArray(lib->nodeBuf, n, sizeof(int)));
    // On failure the old buffer and its capacity are left as they were, so the library still owns
    // a valid pointer.
    if (!grown) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Node buffer");
        return false;
    }
    lib->nodeBuf = grown;
    lib->nodeBufCap = n;
    return true;
}

// The pool set of a table (created on first use, named by the pool's name); the set-key
// counter follows the highest pool id so that entity sets come after the pools.
vis_IdTran* PoolSet(vdm_H3DLib* lib, vsy_HashTable* table, int* counter, int poolId, const char* name)
{
    void* found = nullptr;
    // A pool seen before returns its existing set, so several blocks of the same pool add to one
    // set.
    vsy_HashTableLookup(table, poolId, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Pool set");
        return nullptr;
    }
    vis_IdTranDef(set, 0);
    vis_IdTranSetName(set, name ? name : "");
    vsy_HashTableInsert(table, poolId, set);
    if (vsy_ObjectError(table)) {
        // The new set is ended when the table refuses it, so a failed insert leaves nothing
        // behind.
        vis_IdTranEnd(set);
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Pool set");
        return nullptr;
    }
    // Example: pools 3 and 7 raise the counter to 7, so EntitySet gives the first entity set the
    // key 8.
    if (poolId > *counter)
        *counter = poolId;
    return set;
}

const char* PoolName(vdm_H3DLib* lib, int nameId)
{
    // An unknown name id gives an empty string, so strstr and the set names always receive a valid
    // text.
    const char* name = Hyper3DLookupString(lib->file->handle, nameId);
    return name ? name : "";
}

// ---------------------------------------------------------------- callbacks

bool SetFileInfo(H3DHandle* handle, const char* creator, const char* source, int numModels, int second)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    // An empty or missing source text is stored as "OptiStruct".
    vsy_StringCopyN(source && *source ? source : "OptiStruct", file->source, VDM_H3DLIB_NAME);
    // The open calls Hyper3DReadFileInfo twice: the first pass only splits the creator text, and
    // the second, after a model is selected, checks the model count.
    if (file->firstPass) {
        // Up to three blank-separated words: program, version, build.
        char words[3][VDM_H3DLIB_NAME] = {};
        const char* p = creator ? creator : "";
        // Each word is cut to 80 characters, but p still skips the rest of it; a fourth word and
        // anything after it are ignored.
        for (int w = 0; w < 3; ++w) {
            while (*p == ' ')
                ++p;
            int n = 0;
            while (*p && *p != ' ') {
                if (n < VDM_H3DLIB_NAME - 1)
                    words[w][n++] = *p;
                ++p;
            }
        }
        vsy_StringCopyN(creator ? creator : "", file->creator, VDM_H3DLIB_NAME);
        if (std::strcmp(words[0], "OptiStruct") == 0) {
            vsy_StringCopyN(words[1], file->version, VDM_H3DLIB_NAME);
            vsy_StringCopyN(words[2], file->build, VDM_H3DLIB_NAME);
            char* end = nullptr;
            // The version counts as a number only if strtod uses all of it. Example: "14.0" gives
            // 14.0 and sets optistruct14, "13.0" clears it, "mdl" sets it, and "14.0a" clears it.
            const double v = std::strtod(words[1], &end);
            const bool number = end != words[1] && *end == '\0';
            file->optistruct14 = std::strcmp(words[1], "mdl") == 0 || (number && v >= 14.0);
        }
        return true;
    }
    // A count below 1 is treated as one model; more than one model is refused with SYS_ERROR_FILE,
    // which stops the open.
    file->numModels = numModels < 1 ? 1 : numModels;
    file->modelValue = second;
    if (file->numModels > 1) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_FILE, "Number of models= %d not supported", file->numModels);
        return false;
    }
    return true;
}

bool AddModel(H3DHandle* handle, const char* name, int id, int kind, int)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    // modelKind 1 (positional) later makes the open read position pools and makes AddElement add 1
    // to every node id.
    lib->file->modelId = id;
    lib->file->modelKind = kind;
    vsy_StringCopyN(name ? name : "", lib->modelName, VDM_H3DLIB_NAME);
    vis_GPropSetValuec(lib->gprop, 3, lib->modelName);
    return true;
}

bool AddAssembly(H3DHandle* handle, const char*, int, int)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    // Assemblies are only counted; they add nothing to the model.
    ++lib->file->numAssemblies;
    return true;
}

bool AddComponent(H3DHandle* handle, const char* name, int id, int, int)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    ++lib->file->numComponents;
    // The component id becomes a part name, and element blocks pass the same ids as each element's
    // part association.
    vis_ConnectSetPartName(lib->connect, id, name ? name : "");
    if (const int code = vis_ConnectError(lib->connect)) {
        vdm_H3DLib_Fail(lib, code, "Component id= %d", id);
        return false;
    }
    return true;
}

bool AddSystem(H3DHandle* handle, int id, int type, const float* origin, const float* axes)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    // A system cannot be defined without both its origin and its axes, so a missing array stops
    // the read.
    if (!origin || !axes) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "System id= %d without its frame", id);
        return false;
    }
    vis_CoordSys* cs = vis_CoordSysBegin();
    if (!cs) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "System id= %d", id);
        return false;
    }
    // Types 0 to 2 become kit types 1 to 3; any other type skips the Def call.
    if (type >= 0 && type <= 2)
        vis_CoordSysDef(cs, type + 1);
    vis_CoordSysSetOriginVectors(cs, origin, axes);
    vis_CoordSysSetId(cs, id);
    void* old = nullptr;
    vsy_HashTableLookup(lib->csys, id, &old);
    // A system id given again replaces the earlier system, which is ended first.
    if (old)
        vis_CoordSysEnd(static_cast<vis_CoordSys*>(old));
    vsy_HashTableInsert(lib->csys, id, cs);
    if (vsy_ObjectError(lib->csys)) {
        vis_CoordSysEnd(cs);
        vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "System id= %d", id);
        return false;
    }
    return true;
}

bool AddPositionPool(H3DHandle* handle, int poolId, int, int count, const int* ids)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    // The counts are checked before anything is inserted, so the node counter can never pass
    // INT_MAX.
    if (count < 0 || (count > 0 && !ids) || count > INT_MAX - lib->numnodes) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Position pool= %d, count= %d", poolId, count);
        return false;
    }
    // Positional models only: each (pool, id) pair gets the next node index, without coordinates;
    // the open then resets the counters, and AddPositions numbers the nodes again from 1.
    for (int i = 0; i < count; ++i) {
        const int key[2] = {poolId, ids[i]};
        vsy_IntVHashInsert(lib->file->nodeMap, key, ++lib->numnodes);
    }
    return true;
}

// Node coordinates of a dataset (the positions of a simulation): each node's place in the
// destination, the coordinates turned to the global system.
bool PlacePositions(vdm_H3DLib* lib, H3DHandle* handle, const H3DPositionBlock* b)
{
    // The destination is a float buffer with three values per node, set by the dataset reader
    // while readPositions is 1.
    float* out = static_cast<float*>(handle->destination);
    if (!b || !out)
        return true;
    if (b->count < 0 || (b->count > 0 && (!b->x || !b->y || !b->z))) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Positions of pool= %d, count= %d", b->poolId, b->count);
        return false;
    }
    for (int i = 0; i < b->count; ++i) {
        // An id of 0, or no id array, means the node's user id is its place in the block plus one.
        const int uid = b->ids && b->ids[i] != 0 ? b->ids[i] : i + 1;
        const int key[2] = {b->poolId, uid};
        int index = 0;
        vsy_IntVHashLookup(lib->file->nodeMap, key, &index);
        // Without a selection, node index i starts at 3 * (i - 1); for example, index 5 writes
        // values 12 to 14.
        std::int64_t at = 3LL * (index - 1);
        // In a column read, readSelect gives the node's place in the requested list plus one, and
        // readOffsetsOut gives where its values start; nodes not requested are skipped.
        if (lib->file->readSelect) {
            const int pos = index > 0 && index <= lib->numnodes ? lib->file->readSelect[index] - 1 : -1;
            if (pos < 0)
                continue;
            at = lib->file->readOffsetsOut[pos];
        }
        // A node the model does not have, or one whose three values would not fit in readLength,
        // is skipped instead of failing the read.
        if (index == 0 || at < 0 || at + 3 > lib->file->readLength)
            continue;
        double x[3] = {b->x[i], b->y[i], b->z[i]};
        const int system = b->systems ? b->systems[i] : 0;
        if (system != 0) {
            void* found = nullptr;
            vsy_HashTableLookup(vdm_H3DLib_Systems(lib), system, &found);
            // Here an undefined system leaves the local coordinates as they are, while the model
            // build fails on one.
            if (found) {
                double global[3];
                vis_CoordSysConvert(static_cast<vis_CoordSys*>(found), x, global);
                x[0] = global[0];
                x[1] = global[1];
                x[2] = global[2];
            }
        }
        for (int c = 0; c < 3; ++c)
            out[at + c] = static_cast<float>(x[c]);
    }
    return true;
}

bool AddPositions(H3DHandle* handle, const H3DPositionBlock* b)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    // While a dataset is being read, positions are only written to the buffer; the model is not
    // changed.
    if (file->readPositions)
        return PlacePositions(lib, handle, b);
    if (!b || b->count < 0 || (b->count > 0 && (!b->x || !b->y || !b->z)) ||
        b->count > INT_MAX - lib->numnodes) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Positions of pool= %d, count= %d", b ? b->poolId : 0,
                        b ? b->count : 0);
        return false;
    }
    if (file->modelKind == 1) {
        // In positional models only the first block of a pool records its first node index; a
        // later block keeps the value already stored, because the lookup then gives a value other
        // than 0.
        int first = 0;
        vsy_IntHashLookup(file->nodePoolFirst, b->poolId, &first);
        if (first == 0)
            vsy_IntHashInsert(file->nodePoolFirst, b->poolId, lib->numnodes + 1);
    }
    // Steps are stored as b->step + 2. In replay (mapMode 2), a block is skipped when its pool
    // recorded a later step: a recorded 7 (step 5) skips a block at step 3 (stored 5), and a block
    // at step 5 is built.
    const int step = b->step + 2;
    if (file->mapMode == 0) {
        vsy_IntHashInsert(file->nodePoolStep, b->poolId, step);
    } else if (file->mapMode == 1) {
        vsy_IntHashInsert(file->nodePoolStep, b->poolId, step);
        return true;
    } else {
        int recorded = 0;
        vsy_IntHashLookup(file->nodePoolStep, b->poolId, &recorded);
        if (recorded > step)
            return true;
    }
    vis_IdTran* set = PoolSet(lib, lib->nodeSets, &lib->nodeSetCount, b->poolId, PoolName(lib, b->nameId));
    if (!set)
        return false;
    for (int i = 0; i < b->count; ++i) {
        const int uid = b->ids && b->ids[i] != 0 ? b->ids[i] : i + 1;
        // Each node gets a new index even if its (pool, user id) was seen before; the map insert
        // then points that key at the newest index.
        const int index = ++lib->numnodes;
        const int key[2] = {b->poolId, uid};
        vsy_IntVHashInsert(file->nodeMap, key, index);
        vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_USERID, index, uid);
        double x[3] = {b->x[i], b->y[i], b->z[i]};
        const int system = b->systems ? b->systems[i] : 0;
        if (system != 0) {
            void* found = nullptr;
            vsy_HashTableLookup(vdm_H3DLib_Systems(lib), system, &found);
            // An undefined system stops the build, because the node could not be placed in global
            // coordinates.
            if (!found) {
                vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Undefined coordinate system= %d, node= %d", system, uid);
                return false;
            }
            double global[3];
            vis_CoordSysConvert(static_cast<vis_CoordSys*>(found), x, global);
            x[0] = global[0];
            x[1] = global[1];
            x[2] = global[2];
            vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_CSYS, index, system);
        }
        // Coordinates are stored as doubles, after any conversion to the global system.
        vis_ConnectSetCoordsdv(lib->connect, index, x);
        vis_IdTranAddId(set, index);
    }
    // A connectivity error is reported as SYS_ERROR_MEMORY; otherwise the set's own error code is
    // used.
    if (const int code = vis_ConnectError(lib->connect) ? SYS_ERROR_MEMORY : vsy_ObjectError(set)) {
        vdm_H3DLib_Fail(lib, code, "Positions of pool= %d", b->poolId);
        return false;
    }
    return true;
}

// FIXED gives one configuration and node count for the whole block; VARIABLE adds per-element
// corner and extra counts; MIXED gives per-element configurations and components; MIXED_VARIABLE
// combines both; LIST gives per-element configurations with optional node counts.
enum BlockKind { FIXED, VARIABLE, MIXED, MIXED_VARIABLE, LIST };

// One element: its index through the element map (new ones counted), its nodes through the
// node map, reordered by the configuration's node map.
bool AddElement(vdm_H3DLib* lib, const vdm_H3DElemConfig* row, int n, int maxi, int elemPool, int positionPool,
                const int* nodeIds, int uid, int component, vis_IdTran* set)
{
    vdm_H3DFile* file = lib->file;
    const int key[2] = {elemPool, uid};
    int index = 0;
    vsy_IntVHashLookup(file->elemMap, key, &index);
    // A (pool, user id) pair may appear only once; a repeat stops the read.
    if (index != 0) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Element= %d of pool= %d is given twice", uid, elemPool);
        return false;
    }
    if (lib->numelems == INT_MAX) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Too many elements");
        return false;
    }
    // The index is counted before the nodes are checked, so a failure below leaves the counter
    // advanced; the read has stopped by then.
    index = ++lib->numelems;
    vsy_IntVHashInsert(file->elemMap, key, index);
    vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_USERID, index, uid);
    if (!Grow(lib, 2 * n))
        return false;
    // The second half of the buffer holds the looked-up node indices in H3D order, and the first
    // half receives them in kit order.
    int* found = lib->nodeBuf + n;
    for (int k = 0; k < n; ++k) {
        // Positional models give node ids one lower than the ids that were registered in their
        // pools, so 1 is added before the lookup.
        const int id = nodeIds[k] + (file->modelKind == 1 ? 1 : 0);
        const int nkey[2] = {positionPool, id};
        int node = 0;
        vsy_IntVHashLookup(file->nodeMap, nkey, &node);
        if (node == 0) {
            vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Undefined element connection, element= %d, index= %d, node= %d",
                            uid, k + 1, nodeIds[k]);
            return false;
        }
        found[k] = node;
    }
    for (int k = 0; k < n; ++k)
        lib->nodeBuf[k] = row->mapLength == n ? found[row->map[k]] : found[k];
    vis_ConnectSetTopology(lib->connect, index, row->shape, maxi, 0, 0);
    vis_ConnectSetElemNode(lib->connect, index, lib->nodeBuf);
    vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_CLASS, index, row->elemClass);
    vis_ConnectSetElemAssoc(lib->connect, 12, index, row->variant);
    vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_PART, index, component);
    int words[2] = {0, 0};
    // The configuration name's first 8 bytes are packed four to a word, lowest byte first:
    // "CQUAD4" puts C, Q, U, A in words[0] and D, 4 in words[1].
    for (int c = 0; c < 8 && row->name[c]; ++c)
        words[c / 4] |= static_cast<int>(static_cast<unsigned char>(row->name[c])) << (8 * (c % 4));
    vis_ConnectSetElemAssoc(lib->connect, 31, index, words[0]);
    vis_ConnectSetElemAssoc(lib->connect, 32, index, words[1]);
    vis_IdTranAddId(set, index);
    // One check after all the set calls catches a failure in any of them; every such failure is
    // reported as SYS_ERROR_OPERATION for the element.
    if (vis_ConnectError(lib->connect) != 0 || vsy_ObjectError(set) != 0) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Element= %d", uid);
        return false;
    }
    return true;
}

bool AddElementBlock(H3DHandle* handle, const H3DElementBlock* b, BlockKind kind)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    // perBlock means configuration and component come from the block; otherwise they come from the
    // per-element arrays, which the check below requires.
    const bool perBlock = kind == FIXED || kind == VARIABLE;
    const bool variable = kind == VARIABLE || kind == MIXED_VARIABLE;
    if (!b || b->count < 0 || b->numNodeIds < 0 || (b->numNodeIds > 0 && !b->nodeIds) ||
        (!perBlock && b->count > 0 && (!b->configs || !b->components)) ||
        (variable && b->count > 0 && (!b->corners || !b->extras))) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Elements of pool= %d, count= %d", b ? b->poolId : 0,
                        b ? b->count : 0);
        return false;
    }
    const char* name = PoolName(lib, b->nameId);
    // Pools whose name contains "HW_LOD" are noted in lodPools and left out of the model.
    if (std::strstr(name, "HW_LOD")) {
        vsy_IntHashInsert(file->lodPools, b->poolId, 1);
        return true; // levels of detail are drawing aids, not model
    }
    void* positions = nullptr;
    vsy_HashTableLookup(lib->nodeSets, b->positionPoolId, &positions);
    // The element pool's position pool must already have a node set, except in record-only mode,
    // which builds no node sets.
    if (!positions && file->mapMode != 1) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Undefined position pool= %d, element pool= %d",
                        b->positionPoolId, b->poolId);
        return false;
    }
    if (file->modelKind == 1)
        vsy_IntHashInsert(file->elemPoolFirst, b->poolId, lib->numelems + 1);
    vis_IdTran* set = nullptr;
    if (file->mapMode != 1) {
        set = PoolSet(lib, lib->elemSets, &lib->elemSetCount, b->poolId, name);
        if (!set)
            return false;
    }
    std::int64_t at = 0;
    for (int i = 0; i < b->count; ++i) {
        const int config = perBlock ? b->config : b->configs[i];
        const int component = perBlock ? b->component : b->components[i];
        const int uid = b->ids && b->ids[i] != 0 ? b->ids[i] : i + 1;
        // -1 means the file gave no node count, so the configuration's count is not checked.
        int given = -1;
        if (variable) {
            // The sum is bounded by VIS_CONNECT_MAXNODES through a subtraction, so corners +
            // extras cannot overflow.
            if (b->corners[i] < 0 || b->extras[i] < 0 || b->corners[i] > VIS_CONNECT_MAXNODES - b->extras[i]) {
                vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Node count of element= %d", uid);
                return false;
            }
            given = b->corners[i] + b->extras[i];
        } else if (kind == FIXED) {
            given = b->nodesPerElement;
        } else if (b->nodeCounts) {
            given = b->nodeCounts[i];
        }
        const vdm_H3DElemConfig* row = vdm_H3D_FindConfig(config);
        if (!row) {
            vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Unknown element configuration= %d, element= %d", config, uid);
            return false;
        }
        int n = 0, maxi = row->maxi;
        // A row with shape and maxi both 0 takes its node count and maxi from the file; if the
        // file gave none, n stays -1 and the check below fails.
        if (row->shape != 0 || row->maxi != 0) {
            vis_ShapeNumNode(row->shape, row->maxi, 0, 0, &n);
            if (given >= 0 && given != n) {
                vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION,
                                "Element= %d has %d nodes, configuration= %d takes %d", uid, given, config, n);
                return false;
            }
        } else {
            n = given;
            maxi = given;
        }
        // The comparison uses 64-bit arithmetic on the remaining node ids, so an element whose
        // nodes would run past numNodeIds stops the read.
        if (n < 0 || n > b->numNodeIds - at) {
            vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Node ids of element= %d beyond the block of pool= %d", uid,
                            b->poolId);
            return false;
        }
        const int step = b->step + 2;
        const int skey[2] = {b->poolId, config};
        // First read and record-only mode both note the step per (pool, configuration); replay
        // skips elements of an older step but still advances past their node ids.
        if (file->mapMode == 0 || file->mapMode == 1) {
            vsy_IntVHashInsert(file->elemPoolStep, skey, step);
        } else {
            int recorded = 0;
            vsy_IntVHashLookup(file->elemPoolStep, skey, &recorded);
            if (recorded > step) {
                at += n;
                continue;
            }
        }
        // Record-only mode adds no elements, but its node-id position must still advance so the
        // next element reads the right ids.
        if (file->mapMode != 1 &&
            !AddElement(lib, row, n, maxi, b->poolId, b->positionPoolId, b->nodeIds + at, uid, component, set))
            return false;
        at += n;
    }
    return true;
}

bool AddElements(H3DHandle* handle, const H3DElementBlock* b)
{
    return AddElementBlock(handle, b, FIXED);
}

bool AddElementsVar(H3DHandle* handle, const H3DElementBlock* b)
{
    return AddElementBlock(handle, b, VARIABLE);
}

bool AddElementsMixed(H3DHandle* handle, const H3DElementBlock* b)
{
    return AddElementBlock(handle, b, MIXED);
}

bool AddElementsMixedVar(H3DHandle* handle, const H3DElementBlock* b)
{
    return AddElementBlock(handle, b, MIXED_VARIABLE);
}

bool AddElementsList(H3DHandle* handle, const H3DElementBlock* b)
{
    return AddElementBlock(handle, b, LIST);
}

bool AddEntitySet(H3DHandle* handle, const char* name, int id)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vsy_StringCopyN(name ? name : "", lib->file->setName, VDM_H3DLIB_TEXT);
    lib->file->setId = id;
    // A new set starts with no member tables, so the first member of each kind creates its own
    // table; tables of earlier sets stay in the library's set tables.
    lib->file->setNodes = lib->file->setElems = nullptr;
    return true;
}

// The entity set's table of a kind, created on first use under the next key.
vis_IdTran* EntitySet(vdm_H3DLib* lib, int type)
{
    vdm_H3DFile* file = lib->file;
    // These are references into the file record, so the table PoolSet creates becomes the current
    // set's table for its kind.
    vis_IdTran*& set = type == 2 ? file->setElems : file->setNodes;
    if (set)
        return set;
    vsy_HashTable* table = type == 2 ? lib->elemSets : lib->nodeSets;
    int& counter = type == 2 ? lib->elemSetCount : lib->nodeSetCount;
    if (counter == INT_MAX) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Too many sets");
        return nullptr;
    }
    // Example: with elemSetCount at 8, the set gets key 9 and PoolSet raises the counter to 9.
    set = PoolSet(lib, table, &counter, counter + 1, file->setName);
    return set;
}

bool AddEntitySetMembers(H3DHandle* handle, int poolId, int type, int count, const int* ids, int range)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    // Only node (1) and element (2) members are kept; other types are accepted and ignored.
    if (type != 1 && type != 2)
        return true;
    // A range needs its first and last ids in ids[0] and ids[1].
    if (count < 0 || (count > 0 && !ids) || (range && count < 2)) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Set members of pool= %d, count= %d", poolId, count);
        return false;
    }
    vis_IdTran* set = EntitySet(lib, type);
    if (!set)
        return false;
    vsy_IntVHash* map = type == 2 ? lib->file->elemMap : lib->file->nodeMap;
    // Members the model does not have are dropped.
    auto add = [&](int id) {
        const int key[2] = {poolId, id};
        int index = 0;
        vsy_IntVHashLookup(map, key, &index);
        if (index != 0)
            vis_IdTranAddId(set, index);
    };
    if (!range) {
        for (int i = 0; i < count; ++i)
            add(ids[i]);
    } else {
        // A range longer than the pool walks the pool's members instead of every id.
        const std::int64_t first = ids[0], last = ids[1];
        void* pool = nullptr;
        vsy_HashTableLookup(type == 2 ? lib->elemSets : lib->nodeSets, poolId, &pool);
        int members = 0;
        if (pool)
            vis_IdTranCount(static_cast<vis_IdTran*>(pool), 0, &members);
        // Example: the range 1 to 1000000 on a pool of 50 members walks the 50 members and keeps
        // those whose user id lies in the range.
        if (last - first + 1 <= members) {
            for (std::int64_t id = first; id <= last; ++id)
                add(static_cast<int>(id));
        } else if (pool) {
            for (int m = 1; m <= members; ++m) {
                int index = 0, uid = 0;
                vis_IdTranGetId(static_cast<vis_IdTran*>(pool), m, &index);
                if (type == 2)
                    vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_USERID, 1, &index, &uid);
                else
                    vis_ConnectNodeAssoc(lib->connect, VIS_ASSOC_USERID, 1, &index, &uid);
                if (uid >= first && uid <= last)
                    add(uid);
            }
        }
    }
    if (const int code = vsy_ObjectError(set)) {
        vdm_H3DLib_Fail(lib, code, "Set members of pool= %d", poolId);
        return false;
    }
    return true;
}

bool SetResultInfo(H3DHandle* handle, const char*, int kind, int count)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    // Kinds 1, 2 and 3 become the codes -5, -9 and -28 that ElementSystems gives shell elements;
    // any other kind gives 0, which means none.
    file->resultSystemCode = kind == 1 ? -5 : kind == 2 ? -9 : kind == 3 ? -28 : 0;
    // The two tables are made only on the first call; a later call changes only the system code.
    if (!file->resultSysFirst) {
        file->resultSysFirst = vsy_IntHashBegin();
        file->resultSysSecond = vsy_IntHashBegin();
        if (!file->resultSysFirst || !file->resultSysSecond) {
            vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Result information");
            return false;
        }
        // The requested size is kept between 0 and 1000000.
        const int size = count < 0 ? 0 : count > 1000000 ? 1000000 : count;
        vsy_IntHashDef(file->resultSysFirst, size);
        vsy_IntHashDef(file->resultSysSecond, size);
    }
    return true;
}

bool SetResultInfoValues(H3DHandle* handle, int first, int poolId, int second)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    vdm_H3DFile* file = lib->file;
    // Values that come before any SetResultInfo are dropped.
    if (!file->resultSysFirst)
        return true;
    // Zero values are not stored; a pool without an entry also looks up as 0.
    if (first != 0)
        vsy_IntHashInsert(file->resultSysFirst, poolId, first);
    if (second != 0)
        vsy_IntHashInsert(file->resultSysSecond, poolId, second);
    return true;
}

bool AddFlexbodies(H3DHandle* handle, const H3DFlexbodyRecord* r)
{
    vdm_H3DLib* lib = LibOf(handle);
    if (Stop(lib))
        return false;
    if (!r)
        return true;
    vdm_H3DFile* file = lib->file;
    if (r->numKinds < 0 || (r->numKinds > 0 && (!r->kinds || !r->counts || !r->extras))) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Flexible body= %d, kinds= %d", r->id, r->numKinds);
        return false;
    }
    if (file->numBodies == file->capBodies) {
        // The capacity starts at 4 and doubles; on failure the earlier array stays owned by the
        // file record.
        const int cap = file->capBodies < 4 ? 4 : 2 * file->capBodies;
        auto* grown = static_cast<vdm_H3DFlexbody*>(vsy_ReallocArray(file->bodies, cap, sizeof(vdm_H3DFlexbody)));
        if (!grown) {
            vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Flexible bodies");
            return false;
        }
        file->bodies = grown;
        file->capBodies = cap;
    }
    vdm_H3DFlexbody& body = file->bodies[file->numBodies++];
    // The record is zeroed so that unused kind slots read as 0.
    body = vdm_H3DFlexbody{};
    body.id = r->id;
    body.second = r->second;
    body.value1 = r->value1;
    body.value2 = r->value2;
    // At most 16 kinds a body are kept; the rest are not read.
    body.numKinds = r->numKinds < 16 ? r->numKinds : 16;
    for (int k = 0; k < body.numKinds; ++k) {
        body.kinds[k] = r->kinds[k];
        body.counts[k] = r->counts[k];
        body.extras[k] = r->extras[k];
    }
    // The flag changes the element dataset flags DefineModel uses.
    file->hasFlexbodies = 1;
    return true;
}

bool Ignore(H3DHandle* handle, const void*)
{
    // These records are accepted and skipped; only a pending error refuses them.
    return !Stop(LibOf(handle));
}

} // namespace

void vdm_H3DLib_InstallModel(H3DReaderFunctionTable* t)
{
    // Only registrations happen here; when each callback runs depends on the reader call the open
    // makes.
    H3DInstall<H3D_CB_SETFILEINFO>(t, SetFileInfo);
    H3DInstall<H3D_CB_ADDMODEL>(t, AddModel);
    H3DInstall<H3D_CB_ADDASSEMBLY>(t, AddAssembly);
    H3DInstall<H3D_CB_ADDCOMPONENT>(t, AddComponent);
    H3DInstall<H3D_CB_ADDPOSITIONS>(t, AddPositions);
    H3DInstall<H3D_CB_ADDPOSITIONPOOL>(t, AddPositionPool);
    H3DInstall<H3D_CB_ADDELEMENTS>(t, AddElements);
    H3DInstall<H3D_CB_ADDELEMENTSVAR>(t, AddElementsVar);
    H3DInstall<H3D_CB_ADDELEMENTSMIXED>(t, AddElementsMixed);
    H3DInstall<H3D_CB_ADDELEMENTSMIXEDVAR>(t, AddElementsMixedVar);
    H3DInstall<H3D_CB_ADDELEMENTSLIST>(t, AddElementsList);
    H3DInstall<H3D_CB_ADDSYSTEM>(t, AddSystem);
    H3DInstall<H3D_CB_IGNORED31>(t, Ignore);
    H3DInstall<H3D_CB_ADDENTITYSET>(t, AddEntitySet);
    H3DInstall<H3D_CB_ADDENTITYSETMEMBERS>(t, AddEntitySetMembers);
    H3DInstall<H3D_CB_IGNORED34>(t, Ignore);
    H3DInstall<H3D_CB_SETRESULTINFO>(t, SetResultInfo);
    H3DInstall<H3D_CB_SETRESULTINFOVALUES>(t, SetResultInfoValues);
    H3DInstall<H3D_CB_ADDFLEXBODIES>(t, AddFlexbodies);
    H3DInstall<H3D_CB_IGNORED66>(t, Ignore);
}

namespace {

// The file record and its maps; 0 or SYS_ERROR_MEMORY.
int NewFile(vdm_H3DLib* lib, const char* path)
{
    // The record is zeroed and attached to the library before its maps are made, so on a failure
    // FreeFile finds whatever was already made.
    auto* file = static_cast<vdm_H3DFile*>(vsy_Malloc(sizeof(vdm_H3DFile)));
    if (!file)
        return SYS_ERROR_MEMORY;
    *file = vdm_H3DFile{};
    lib->file = file;
    vsy_StringCopyN(path, file->fileName, VDM_H3DLIB_PATH);
    file->nodeMap = vsy_IntVHashBegin();
    file->elemMap = vsy_IntVHashBegin();
    file->elemPoolStep = vsy_IntVHashBegin();
    file->nodePoolFirst = vsy_IntHashBegin();
    file->elemPoolFirst = vsy_IntHashBegin();
    file->nodePoolStep = vsy_IntHashBegin();
    file->lodPools = vsy_IntHashBegin();
    if (!file->lodPools || !file->nodeMap || !file->elemMap || !file->elemPoolStep || !file->nodePoolFirst || !file->elemPoolFirst ||
        !file->nodePoolStep)
        return SYS_ERROR_MEMORY;
    // The node and element maps and elemPoolStep use two-integer keys: (pool, user id) or (pool,
    // configuration).
    vsy_IntVHashDef(file->nodeMap, 2, 1000);
    vsy_IntVHashDef(file->elemMap, 2, 1000);
    vsy_IntVHashDef(file->elemPoolStep, 2, 100);
    // The section dictionary and the property tables belong to the library, not to the file
    // record, but they are made with it on each open.
    lib->sections = vsy_DictionaryBegin();
    lib->sectionCount = 0;
    lib->epropNames = vsy_DictionaryBegin();
    lib->eprops = vsy_HashTableBegin();
    lib->mprops = vsy_HashTableBegin();
    if (!lib->sections || !lib->epropNames || !lib->eprops || !lib->mprops)
        return SYS_ERROR_MEMORY;
    return 0;
}

} // namespace

// Element systems: every shell element takes the file's result system code.
void vdm_H3DLib_ElementSystems(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    // Code 0 means the file gave no result system, so no element is changed.
    if (file->resultSystemCode == 0)
        return;
    int shells = 0;
    for (int e = 1; e <= lib->numelems; ++e) {
        int cls = 0;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &e, &cls);
        // Class 2 is the class that gets the code.
        if (cls == 2) {
            vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_CSYS, e, file->resultSystemCode);
            ++shells;
        }
    }
    // Without any class 2 element the code is cleared, so the file no longer shows a result
    // system.
    if (shells == 0)
        file->resultSystemCode = 0;
}

int vdm_H3DLib_DefineModel(vdm_H3DLib* lib)
{
    vdm_Library* library = lib->library;
    const bool child = lib->parent != nullptr;
    // The element dataset flags depend on whether this is a remesh child and whether the file has
    // flexible bodies.
    const int elemflags = child ? (lib->file->hasFlexbodies ? 2065 : 17)
                                : (lib->file->hasFlexbodies ? kElemFlagsFlex : kElemFlags);
    // The double-precision option adds kNodeDouble to the node dataset flags.
    vdm_LibraryDefModel(lib->connect, library, lib->doubleprec ? kNodeFlags | kNodeDouble : kNodeFlags, elemflags);
    vdm_LibraryDefSet(lib->elemSets, library, kElemSetId);
    vdm_LibraryDefSet(lib->nodeSets, library, kNodeSetId);
    // The coordinate systems (a remeshed child's are its root's): the systems that results
    // name are then part of the model, so that their values can be turned into the global
    // system.
    vdm_LibraryDefCoordSys(vdm_H3DLib_Systems(lib), library, lib->doubleprec);
    if (!child) {
        vdm_LibraryDefGProp(lib->gprop, library);
        vdm_LibraryDefMProp(lib->mprops, library);
        vdm_LibraryDefEProp(lib->eprops, library);
    }
    // The largest node count per element and the total element-node length are taken from the
    // finished connectivity, after all elements are in.
    vis_ConnectMaxElemNode(lib->connect, &lib->maxElemNode);
    vis_ConnectLngElemNode(lib->connect, &lib->elemNodeLength);
    const int gprop = vsy_ObjectError(lib->gprop);
    // A global property error is reported first; otherwise the library's own error is used.
    if (const int code = gprop ? gprop : vsy_ObjectError(library))
        return vdm_H3DLib_Fail(lib, code, "Datasets");
    vdm_LibraryGetNumDataset(library, &lib->numdatasets);
    return 0;
}

void vdm_H3DLib_FreeFile(vdm_H3DLib* lib)
{
    vdm_H3DFile* file = lib->file;
    if (!file)
        return;
    // A borrowed record points at the root's directory records; they are cleared before
    // FreeDirectory runs so that only the root frees them.
    if (file->borrowed) {
        // A remesh child's file record refers to the root's records.
        file->resultSysFirst = file->resultSysSecond = nullptr;
        file->datatypes = nullptr;
        file->subcases = nullptr;
        file->sims = nullptr;
        file->numSubcases = file->numSims = 0;
        file->resultNames = file->qualifiers = nullptr;
    }
    // The queued list belongs to each record, so it is freed in both cases.
    vsy_Free(file->queued);
    if (!file->borrowed) {
        vsy_Free(file->bodies);
        vsy_Free(file->modalFrequencies);
        vsy_Free(file->flexThickness);
    }
    vdm_H3DLib_FreeDirectory(lib);
    // Only the root closes the reader handle; a remesh child uses the same handle.
    if (file->handle && !lib->parent)
        Hyper3DImportClose(file->handle);
    vsy_IntVHashEnd(file->nodeMap);
    vsy_IntVHashEnd(file->elemMap);
    vsy_IntVHashEnd(file->elemPoolStep);
    vsy_IntHashEnd(file->nodePoolFirst);
    vsy_IntHashEnd(file->elemPoolFirst);
    vsy_IntHashEnd(file->nodePoolStep);
    vsy_IntHashEnd(file->lodPools);
    vsy_IntHashEnd(file->resultSysFirst);
    vsy_IntHashEnd(file->resultSysSecond);
    vsy_Free(file);
    lib->file = nullptr;
}

int vdm_H3DLib_OpenSequence(vdm_H3DLib* lib, const char* path)
{
    // The phase reads MODEL until the model datasets exist.
    lib->phase = VDM_H3DLIB_PHASE_MODEL;
    SetStep(lib, "");
    if (NewFile(lib, path) != 0)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_MEMORY, "Creation Failure");
    vdm_H3DFile* file = lib->file;
    // The buffer is cleared before the open so that a message from an earlier open is never shown
    // with this one.
    g_openMessage[0] = '\0';
    file->handle = Hyper3DImportOpen(path, 0, Message);
    if (!file->handle) {
        vdm_H3DLib_Fail(lib, SYS_ERROR_FILE, "filename= %s", path);
        if (g_openMessage[0])
            vsy_ErrorReport(kOpen, SYS_ERROR_NONE, g_openMessage);
        return lib->ierr;
    }
    // From here on, messages and callbacks reach this library instead of the global buffer.
    file->handle->user = lib;
    lib->messageName = kOpen;
    H3DReaderFunctionTable* table = nullptr;
    if (!CreateH3DReaderFunctionTable(file->handle, &table) || !table)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "CreateH3DReaderFunctionTable failed");
    vdm_H3DLib_InstallModel(table);
    // Both sets of callbacks are installed before the first read, because the same table serves
    // the model and the result calls.
    vdm_H3DLib_InstallResults(table);

    // The first file-info pass only splits the creator text; the call after the model is selected
    // checks the model count.
    file->firstPass = 1;
    if (int code = Call(lib, "Hyper3DFileInfo", Hyper3DReadFileInfo))
        return code;
    file->firstPass = 0;
    // The version is formatted with %f, so 14.0 becomes "14.000000"; the length given includes the
    // terminator.
    std::snprintf(lib->versionText, sizeof lib->versionText, "%f", static_cast<double>(file->handle->version));
    int dims[1] = {static_cast<int>(std::strlen(lib->versionText)) + 1};
    vis_GPropAddUserValue(lib->gprop, 1, "H3D Version", dims, 3, lib->versionText);
    if (file->source[0])
        vis_GPropSetValuec(lib->gprop, 5, file->source);
    if (file->version[0])
        vis_GPropSetValuec(lib->gprop, 6, file->version);
    if (file->build[0]) {
        dims[0] = static_cast<int>(std::strlen(file->build)) + 1;
        vis_GPropAddUserValue(lib->gprop, 1, "OptiStruct Build", dims, 3, file->build);
    }

    if (int code = Call(lib, "Hyper3DReadModels", Hyper3DReadModels))
        return code;
    SetStep(lib, "Hyper3DModelToRead");
    // The selected model is the id AddModel last stored; when several models are listed, the
    // second file-info call rejects the file.
    if (!Hyper3DSetModelToRead(file->handle, file->modelId))
        return lib->ierr ? lib->ierr : vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Hyper3DModelToRead failed");
    if (int code = Call(lib, "Hyper3DFileInfo", Hyper3DReadFileInfo))
        return code;
    if (int code = Call(lib, "Hyper3DReadAssemblies", Hyper3DReadAssemblies))
        return code;
    if (int code = Call(lib, "Hyper3DReadComponents", Hyper3DReadComponents))
        return code;
    if (int code = Call(lib, "Hyper3DReadSystems", Hyper3DReadSystems))
        return code;
    if (file->modelKind == 1) {
        // Position pools are read only for positional models; the counters are then reset so that
        // AddPositions numbers nodes from 1.
        if (int code = Call(lib, "Hyper3DReadPositionPools", Hyper3DReadPositionPools))
            return code;
        lib->numnodes = lib->numelems = 0;
    }
    // The first read records steps and builds the model together.
    file->mapMode = 0;
    if (int code = Call(lib, "Hyper3DReadPositions", Hyper3DReadPositions))
        return code;
    if (int code = Call(lib, "Hyper3DReadElements", Hyper3DReadElements))
        return code;
    // Result information and entity sets need a model, so a file without nodes or elements stops
    // here.
    if (lib->numnodes == 0 || lib->numelems == 0)
        return vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
    if (int code = Call(lib, "Hyper3DReadResults", Hyper3DReadResults))
        return code;
    if (int code = Call(lib, "Hyper3DReadEntitySets", Hyper3DReadEntitySets))
        return code;
    SetStep(lib, "Hyper3DReadFlexbodyCount");
    // The library is passed to the count call. The flag is checked again after a successful call,
    // because a callback may have failed while the call still returned true.
    if (!Hyper3DReadFlexbodyCount(file->handle, -1, 0, lib))
        return lib->ierr ? lib->ierr : vdm_H3DLib_Fail(lib, SYS_ERROR_OPERATION, "Hyper3DReadFlexbodyCount failed");
    if (lib->ierr)
        return lib->ierr;
    // Properties come before ElementSystems and DefineModel, because DefineModel writes the
    // property tables into the library's datasets.
    if (int code = vdm_H3DLib_Properties(lib))
        return code;
    vdm_H3DLib_ElementSystems(lib);
    if (int code = vdm_H3DLib_DefineModel(lib))
        return code;
    // DEFINED is set and then replaced by RESULTS straight away, so the directory is built in the
    // results phase.
    lib->phase = VDM_H3DLIB_PHASE_DEFINED;
    SetStep(lib, "");
    lib->phase = VDM_H3DLIB_PHASE_RESULTS;
    if (int code = vdm_H3DLib_Directory(lib))
        return code;
    // The dataset count is read again because the directory adds the result datasets.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}
