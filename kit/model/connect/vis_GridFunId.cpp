// User numbers of nodes and elements through a grid-function table.
#include <cstring>

#include "kit/containers/vsy_IntHash.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/system/vsy_Error.h"

namespace {

const int kUserId = 10; // association type of user numbers
const int kChunk = 1024; // entities asked per call while scanning

// The association slot, or a report under name when it is not installed.
vis_GridFunAssoc* AssocSlot(vis_GridFun* g, int slot, const char* name)
{
    auto* f = reinterpret_cast<vis_GridFunAssoc*>(g->funcs[slot]);
    if (!f) {
        g->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(name, SYS_ERROR_NULLOBJECT, slot == VIS_GRIDFUN_NODEASSOC ? "NodeAssoc function" : "ElemAssoc function");
    }
    return f;
}

// True when nothing is left to ask: no entities, or ids equal to indices (copied).
bool Settled(int flag, int n, const int* indices, int* ids)
{
    if (n > 0 && flag && ids != indices)
        std::memmove(ids, indices, static_cast<std::size_t>(n) * sizeof(int));
    return n <= 0 || flag;
}

// Scans the user numbers of entities 1..count (asked in chunks from an association slot)
// for a repeat; false when the scan ran out of memory (the hash table has reported it).
bool HasRepeat(vis_GridFun* g, vis_GridFunAssoc* assoc, int count, int* flag)
{
    vsy_IntHash* seen = vsy_IntHashBegin();
    if (!seen) {
        g->ierr = SYS_ERROR_MEMORY;
        return false;
    }
    vsy_IntHashDef(seen, count);
    bool ok = vsy_ObjectError(seen) == 0;
    int indices[kChunk], ids[kChunk];
    for (int first = 1; ok && first <= count && *flag == 0; first += kChunk) {
        const int n = count - first + 1 < kChunk ? count - first + 1 : kChunk;
        for (int i = 0; i < n; ++i)
            indices[i] = first + i;
        assoc(g->obj, kUserId, n, indices, ids);
        for (int i = 0; i < n; ++i) {
            int index = 0;
            vsy_IntHashLookup(seen, ids[i], &index);
            if (index != 0) {
                *flag = 1;
                break;
            }
            vsy_IntHashInsert(seen, ids[i], indices[i]);
        }
        ok = vsy_ObjectError(seen) == 0;
    }
    vsy_IntHashEnd(seen);
    if (!ok)
        g->ierr = SYS_ERROR_MEMORY;
    return ok;
}

} // namespace

void vis_GridFunElemId(vis_GridFun* gridfun, int flag, int n, const int* indices, int* ids)
{
    if (Settled(flag, n, indices, ids))
        return;
    if (auto* f = AssocSlot(gridfun, VIS_GRIDFUN_ELEMASSOC, "vis_GridFunElemId"))
        f(gridfun->obj, kUserId, n, indices, ids);
}

void vis_GridFunNodeId(vis_GridFun* gridfun, int flag, int n, const int* indices, int* ids)
{
    if (Settled(flag, n, indices, ids))
        return;
    auto* f = AssocSlot(gridfun, VIS_GRIDFUN_NODEASSOC, "vis_GridFunNodeId");
    if (!f)
        return;
    // Runs of present nodes are asked together; absent ones keep their output entries.
    for (int i = 0; i < n;) {
        if (indices[i] == 0) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < n && indices[end] != 0)
            ++end;
        f(gridfun->obj, kUserId, end - i, indices + i, ids + i);
        i = end;
    }
}

void vis_GridFunDupIds(vis_GridFun* gridfun, int* nodeflag, int* elemflag)
{
    static const char* const kName = "vis_GridFunDupIds";
    *nodeflag = 0;
    *elemflag = 0;
    const int numnode = vis_GridFun_Number(gridfun, 1);
    const int numelem = vis_GridFun_Number(gridfun, 4);
    if (numnode > 0)
        if (auto* f = AssocSlot(gridfun, VIS_GRIDFUN_NODEASSOC, kName))
            if (!HasRepeat(gridfun, f, numnode, nodeflag))
                return;
    if (numelem > 0)
        if (auto* f = AssocSlot(gridfun, VIS_GRIDFUN_ELEMASSOC, kName))
            HasRepeat(gridfun, f, numelem, elemflag);
}
