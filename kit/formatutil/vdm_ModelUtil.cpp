/*
 * Helpers that a format reader calls while it turns file data into model objects. They find the id
 * translation a dataset links to and resolve a hash table of coordinate systems over repeated
 * passes. They rewrite element node ids, element associations and set members as indices through
 * an id translation. They move local node coordinates to global ones and fetch or create load and
 * restraint cases by key. The coordinate routines work on the same table: the systems have to be
 * resolvable, with the node translation and grid functions attached by the resolve routine, before
 * node coordinates can be converted through them.
 */
#include "kit/formatutil/vdm_ModelUtil.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"

namespace {

// Association 9 of a node: the id of the system its coordinates are given in.
enum { kAssocCRefId = 9 };

vis_CoordSys* SystemOf(vsy_HashTable* table, int id)
{
    void* value = nullptr;
    vsy_HashTableLookup(table, id, &value);
    return static_cast<vis_CoordSys*>(value);
}

// Calls the function on every system of the table, in iteration order, up to the first
// null value (the iteration's end mark).
template <class Function>
void ForEachSystem(vsy_HashTable* table, Function function)
{
    vsy_HashTableVisit(table, false, [&](int, void* value) { function(static_cast<vis_CoordSys*>(value)); });
}

} // namespace

void vdm_DatasetGetLinkIndex(vdm_Dataset* dataset, vsy_Dictionary* dictionary, int* count, vis_IdTran** idtran)
{
    *idtran = nullptr;
    int indices[1] = {0}, found = 0;
    // Only one match is asked for, and only a single match together with a dictionary leads to a
    // lookup; otherwise the column count is used.
    vdm_DatasetSearchAttribute(dataset, "Link.Index", 1, indices, &found);
    if (found == 1 && dictionary) {
        vdm_Attribute* att = nullptr;
        vdm_DatasetGetAttribute(dataset, indices[0], &att);
        char name[VDM_ATTRIBUTE_NAME];
        int length = 0, type = 0;
        vdm_AttributeInq(att, name, &length, &type);
        // A Link.Index attribute of another type is passed over as if it were absent.
        if (type == VDM_ATT_TEXT) {
            char text[VDM_ATTRIBUTE_VALUE];
            vdm_AttributeGetValue(att, text);
            void* value = nullptr;
            vsy_DictionaryLookup(dictionary, text, &value);
            *idtran = static_cast<vis_IdTran*>(value);
        }
    }
    if (*idtran) {
        vis_IdTranCount(*idtran, 1, count);
        return;
    }
    *count = dataset->columns;
}

int vdm_ConnectResolveCoordSys(vsy_HashTable* table, vis_IdTran* idtran, vis_GridFun* gridfun, int* status)
{
    *status = 0;
    int count = 0;
    vsy_HashTableCount(table, &count);
    if (count <= 0)
        return 0;
    int yielded = 0;
    // This first pass only attaches objects and counts the systems the iteration actually yields,
    // which can be fewer than count.
    ForEachSystem(table, [&](vis_CoordSys* cs) {
        vis_CoordSysSetObject(cs, VIS_OBJ_IDTRAN, idtran);
        vis_CoordSysSetObject(cs, VIS_OBJ_GRIDFUN, gridfun);
        ++yielded;
    });
    int previous = 0;
    // Each pass tries every system again, so systems that depend on others resolve once those
    // others have resolved. For example, with C free, B on C and A on B, the passes count 1, 2 and
    // 3 resolved, giving status 0. Counts of 1 and then 1 stop with status 2. If the first pass
    // resolves nothing, the comparison with previous (0) stops at once.
    for (;;) {
        int resolved = 0;
        ForEachSystem(table, [&](vis_CoordSys* cs) {
            int done = 0;
            vis_CoordSysResolve(cs, &done);
            resolved += done != 0;
        });
        if (resolved == yielded) {
            *status = yielded < count ? 1 : 0;
            return count;
        }
        if (resolved == previous) {
            *status = 2;
            return count;
        }
        previous = resolved;
    }
}

void vdm_ConnectMapNodeIds(vis_Connect* connect, vis_IdTran* idtran, int* elem, int* nodeid)
{
    *elem = 0;
    *nodeid = 0;
    int numnode = 0, numelem = 0, maxnodes = 0;
    vis_ConnectInq(connect, &numnode, &numelem);
    vis_ConnectMaxElemNode(connect, &maxnodes);
    if (numelem > 0 && maxnodes > 0) {
        // A single buffer holds both halves: the node ids in the first maxnodes entries and their
        // indices in the second.
        auto* ids = static_cast<int*>(vsy_MallocArray(2 * static_cast<std::int64_t>(maxnodes), sizeof(int)));
        if (!ids)
            return;
        int* indices = ids + maxnodes;
        for (int e = 1; e <= numelem; ++e) {
            int n = 0;
            vis_ConnectElemNode(connect, e, &n, ids);
            if (n <= 0)
                continue;
            vis_IdTranIndices(idtran, n, ids, indices);
            for (int k = 0; k < n; ++k) {
                // A found id keeps the index the translation returned. Any other entry gets its
                // raw id copied back, so the list written below mixes indices with unmapped ids.
                if (ids[k] > 0 && indices[k] > 0)
                    continue;
                if (*elem == 0) {
                    *elem = e;
                    *nodeid = ids[k];
                }
                indices[k] = ids[k];
            }
            vis_ConnectSetElemNode(connect, e, indices);
        }
        vsy_Free(ids);
    }
    // This runs after all node lists are rewritten, and each association value is looked up in the
    // same translation. Zero values mean no node and are left alone.
    for (int type : {VIS_ASSOC_ENDACONN, VIS_ASSOC_ENDBCONN, VIS_ASSOC_ORIENTNODE}) {
        int any = 0;
        vis_ConnectAnyElemAssoc(connect, type, &any);
        if (!any)
            continue;
        for (int e = 1; e <= numelem; ++e) {
            int value = 0;
            vis_ConnectElemAssoc(connect, type, 1, &e, &value);
            if (value == 0)
                continue;
            int index = 0;
            vis_IdTranIndex(idtran, value, &index);
            vis_ConnectSetElemAssoc(connect, type, e, index);
        }
    }
}

void vdm_IdTranToIndex(vis_IdTran* ids, vis_IdTran* index)
{
    int last = 0;
    vis_IdTranCount(ids, 0, &last);
    for (int i = 1; i <= last; ++i) {
        int id = 0, at = 0;
        vis_IdTranGetId(ids, i, &id);
        // An id of 0 skips the lookup, and at stays 0, so empty entries remain 0.
        if (id != 0)
            vis_IdTranIndex(index, id, &at);
        vis_IdTranSetId(ids, i, at);
    }
}

int vdm_SetTableToIndex(vsy_HashTable* sets, vis_IdTran* ids)
{
    // The iteration runs until the first null value; every set is converted in place, one after
    // the other.
    vsy_HashTableInitIter(sets);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(sets, &key, &value);
        if (!value)
            return 0;
        auto* set = static_cast<vis_IdTran*>(value);
        vdm_IdTranToIndex(set, ids);
        int last = 0;
        vis_IdTranCount(set, 0, &last);
        if (last == 0)
            continue;
        // On allocation failure the function returns at once. The current set then holds indices
        // with zeros, and later sets are still ids.
        int* kept = static_cast<int*>(vsy_MallocArray(last, sizeof(int)));
        if (!kept)
            return SYS_ERROR_MEMORY;
        int n = 0;
        for (int k = 1; k <= last; ++k) {
            int index = 0;
            vis_IdTranGetId(set, k, &index);
            if (index > 0)
                kept[n++] = index;
        }
        // For example, members 10, 20 and 30, where only 10 and 30 are known, become indices with
        // a 0 in between. The set is then redefined with just the two indices. A set with nothing
        // dropped is not rewritten.
        if (n < last) {
            vis_IdTranDef(set, n);
            for (int k = 0; k < n; ++k)
                vis_IdTranSetId(set, k + 1, kept[k]);
        }
        vsy_Free(kept);
        // The set's error flag is checked after each set, so the first failing set ends the walk
        // with its code.
        if (const int code = vsy_ObjectError(set))
            return code;
    }
}

void vdm_ConnectCoordToGlobal(vis_Connect* connect, vsy_HashTable* table)
{
    int any = 0;
    vis_ConnectAnyNodeAssoc(connect, kAssocCRefId, &any);
    if (!any)
        return;
    int numnode = 0, numelem = 0;
    vis_ConnectInq(connect, &numnode, &numelem);
    for (int i = 1; i <= numnode; ++i) {
        int refid = 0;
        vis_ConnectNodeAssoc(connect, kAssocCRefId, 1, &i, &refid);
        if (refid == 0)
            continue;
        vis_CoordSys* cs = SystemOf(table, refid);
        if (!cs)
            continue;
        int resolved = 0;
        // The system is resolved per node, not once per system, so one system named by many nodes
        // is asked many times.
        vis_CoordSysResolve(cs, &resolved);
        if (!resolved)
            continue;
        double local[3], global[3];
        vis_ConnectCoordsdv(connect, 1, &i, local);
        vsy_CSysToGlobal(vis_CoordSysGetCSys(cs), 1, local, global);
        vis_ConnectSetCoordsdv(connect, i, global);
    }
}

namespace {

// The object under the key, or a new one from make, inserted under it; null when it could
// not be made or kept (it is ended then).
template <typename T, typename Make>
T* HashGet(vsy_HashTable* table, int key, Make make, void (*end)(T*))
{
    void* value = nullptr;
    vsy_HashTableLookup(table, key, &value);
    if (value)
        return static_cast<T*>(value);
    T* object = make();
    // The new object is ended when the table refuses it, so the caller never gets an object that
    // the table does not own.
    if (object && !vis_ObjectTableAdd(table, key, object)) {
        end(object);
        object = nullptr;
    }
    return object;
}

} // namespace

void vdm_HashGetLCase(vsy_HashTable* table, vis_GridFun* gridfun, int key, vis_LCase** lcase)
{
    *lcase = HashGet<vis_LCase>(
        table, key,
        [gridfun] {
            vis_LCase* lc = vis_LCaseBegin();
            // Without grid functions the load case is handed out bare.
            if (lc && gridfun)
                vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, gridfun);
            return lc;
        },
        vis_LCaseEnd);
}

void vdm_HashGetRCase(vsy_HashTable* table, int key, vis_RCase** rcase)
{
    *rcase = HashGet<vis_RCase>(table, key, vis_RCaseBegin, vis_RCaseEnd);
}
