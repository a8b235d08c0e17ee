/*
 * Keeps per-node initial values and rates in a hash table from node index to a record with one
 * part per kind. Each part packs its values in ascending tag order behind a bitmask of the tags it
 * holds. SetSPVdv merges new tags into a part by unpacking into a 32-entry array, resizing and
 * repacking, and updates the per-kind node count, largest node and union of tags that the getters
 * return. Destruct frees every record through the table before destroying the table.
 */
#include "kit/model/objects/vis_ICase.h"

#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// The values of one kind at a node: one per tag of the mask, in ascending tag order.
struct Part
{
    // Largest tag stored in this part.
    int maxtag;
    int nval;
    // Bit t-1 set when tag t holds a value; values[k] belongs to the k-th set bit counted from bit
    // 0.
    unsigned mask;
    double* values;
};

struct Record
{
    Part part[2];
};

void FreeRecord(void* object)
{
    auto* r = static_cast<Record*>(object);
    vsy_Free(r->part[0].values);
    vsy_Free(r->part[1].values);
    vsy_Free(r);
}

// True, with the error reported under the caller's name and format, when kind is neither 1 nor 2;
// every kind-indexed array access below relies on this check.
bool BadKind(vis_ICase* ic, const char* name, int kind, const char* format)
{
    if (kind == VIS_ICASE_VALUE || kind == VIS_ICASE_RATE)
        return false;
    ic->ierr = SYS_ERROR_ENUM;
    vsy_ErrorReportf(name, SYS_ERROR_ENUM, format, kind);
    return true;
}

// Null when the node has no record, since value stays null if the lookup finds nothing.
Record* Find(vis_ICase* ic, int node)
{
    void* value = nullptr;
    vsy_HashTableLookup(&ic->table, node, &value);
    return static_cast<Record*>(value);
}

void Fail(vis_ICase* ic, const char* name)
{
    ic->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
}

} // namespace

vis_ICase* vis_ICaseBegin()
{
    auto* ic = static_cast<vis_ICase*>(vsy_Malloc(sizeof(vis_ICase)));
    vis_ICase_Construct(ic);
    return ic;
}

void vis_ICase_Construct(vis_ICase* icase)
{
    if (!icase) {
        vsy_ErrorReport("ICase", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // The zeroed counts, masks and maxima are the empty state that the setters build on.
    std::memset(icase, 0, sizeof(vis_ICase));
    vsy_HashTable_Construct(&icase->table);
}

void vis_ICase_Destruct(vis_ICase* icase)
{
    vsy_HashTableForEach(&icase->table, FreeRecord);
    vsy_HashTable_Destruct(&icase->table);
}

void vis_ICaseEnd(vis_ICase* icase)
{
    if (!icase)
        return;
    vis_ICase_Destruct(icase);
    vsy_Free(icase);
}

void vis_ICaseSetSPVdv(vis_ICase* icase, int node, int kind, int n, const int* tags, const double* values)
{
    static const char* const name = "vis_ICaseSetSPVdv";
    if (BadKind(icase, name, kind, "type= %d"))
        return;
    if (n < 1) {
        icase->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "ntags= %d", n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (tags[i] < 1 || tags[i] > 31) {
            icase->ierr = SYS_ERROR_ENUM;
            vsy_ErrorReportf(name, SYS_ERROR_ENUM, "tag= %d", tags[i]);
            return;
        }
    }
    // All inputs are validated before this point, so a rejected call leaves the case untouched.
    Record* r = Find(icase, node);
    const bool fresh = !r;
    if (fresh) {
        r = static_cast<Record*>(vsy_Malloc(sizeof(Record)));
        if (!r) {
            Fail(icase, name);
            return;
        }
        std::memset(r, 0, sizeof(Record));
    }
    Part& p = r->part[kind - 1];
    // The stored values by tag, the given ones written over them.
    double bytag[32];
    unsigned mask = p.mask;
    int maxtag = p.maxtag;
    // Unpacks the stored values by tag. For example, tags 2 and 5 holding [a, b], then set with
    // tag 3 = c, repack as [a, c, b] under a mask with bits 1, 2 and 4 set.
    for (int k = 0, t = 0; t < 32; ++t)
        if (mask & (1u << t))
            bytag[t] = p.values[k++];
    for (int i = 0; i < n; ++i) {
        bytag[tags[i] - 1] = values[i];
        mask |= 1u << (tags[i] - 1);
        if (tags[i] > maxtag)
            maxtag = tags[i];
    }
    const int nval = vis_MaskNumbers(mask, nullptr);
    double* merged = p.values;
    // The reallocation happens only when the number of tags changes; replacing existing tags
    // reuses the array.
    if (nval != p.nval)
        merged = static_cast<double*>(vsy_ReallocArray(p.values, nval, sizeof(double)));
    bool ok = merged != nullptr;
    if (ok)
        p.values = merged;
    // A new record enters the table only after its values are allocated, so either failure leaves
    // no partial record in the table.
    if (ok && fresh)
        ok = vis_ObjectTableAdd(&icase->table, node, r) != 0;
    if (!ok) {
        if (fresh)
            FreeRecord(r);
        Fail(icase, name);
        return;
    }
    // Repacking waits until every allocation has succeeded, so on failure an existing node keeps
    // its old values.
    for (int k = 0, t = 0; t < 32; ++t)
        if (mask & (1u << t))
            p.values[k++] = bytag[t];
    // A zero count before this call means the node gains this kind now, so it is counted once.
    if (p.nval == 0)
        ++icase->nnodes[kind - 1];
    p.nval = nval;
    p.mask = mask;
    p.maxtag = maxtag;
    // The union of tags only grows, because nothing in this file removes tags.
    icase->usetags[kind - 1] |= static_cast<int>(mask);
    if (node > icase->maxnode[kind - 1])
        icase->maxnode[kind - 1] = node;
}

void vis_ICaseSPVdv(vis_ICase* icase, int node, int kind, int* count, int* tags, double* values)
{
    // The kind indexes the record's two parts: it is checked like the other getters'.
    if (BadKind(icase, "vis_ICaseSPVdv", kind, "Invalid type= %d"))
        return;
    Record* r = Find(icase, node);
    if (!r) {
        *count = 0;
        return;
    }
    const Part& p = r->part[kind - 1];
    *count = vis_MaskNumbers(p.mask, tags);
    // A node may hold values of the other kind only: nothing to copy then.
    if (p.nval > 0)
        std::memcpy(values, p.values, sizeof(double) * static_cast<std::size_t>(p.nval));
}

void vis_ICaseSPVMax(vis_ICase* icase, int kind, int* max)
{
    if (!BadKind(icase, "vis_ICaseSPVMax", kind, "Invalid type= %d"))
        *max = icase->maxnode[kind - 1];
}

void vis_ICaseSPVNum(vis_ICase* icase, int kind, int* count)
{
    if (!BadKind(icase, "vis_ICaseSPVNum", kind, "Invalid type= %d"))
        *count = icase->nnodes[kind - 1];
}

void vis_ICaseSPVUseTag(vis_ICase* icase, int kind, int* count, int* tags)
{
    if (!BadKind(icase, "vis_ICaseSPVUseTag", kind, "Invalid type= %d"))
        *count = vis_MaskNumbers(static_cast<unsigned>(icase->usetags[kind - 1]), tags);
}
