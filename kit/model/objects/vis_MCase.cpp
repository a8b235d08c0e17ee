/*
 * Keeps the constraints of one case in a hash table keyed by index 1 and up, each record being a
 * single allocation with its term arrays behind the header. A record is either an equation
 * (coefficients, nodes, tags with values 1..31, right-hand side) or a two-node constraint of a
 * type from VIS_MCASE_TIE to VIS_MCASE_BEAM. Setters go through Store, which reuses or replaces
 * the record and raises the maxima that vis_MCaseMax reports. vis_MCaseAdd appends another case's
 * constraints after this case's largest index.
 */
#include "kit/model/objects/vis_MCase.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// One constraint in one block: the record, then `capacity` coefficients, nodes and tags
// (equations) or `capacity` nodes (two-node constraints).
struct Record
{
    int type;
    int nterms;
    // Term slots allocated; nterms can be smaller when a larger record is reused.
    int capacity;
    double rhs;
    double* coefficients; // null for two-node constraints
    int* nodes;
    int* tags; // null for two-node constraints
};

// Keeps the code in the case's error code and reports it with one integer in the detail.
void Failf(vis_MCase* mc, const char* name, int code, const char* format, int value)
{
    mc->ierr = code;
    vsy_ErrorReportf(name, code, format, value);
}

// One block sized for the header plus the terms: an equation of 3 terms adds 3 * (8 + 4 + 4) = 48
// bytes, a two-node constraint 2 * 4 = 8.
Record* NewRecord(int type, int n)
{
    const bool equation = type == VIS_MCASE_EQUATION;
    const std::int64_t perterm = equation ? sizeof(double) + 2 * sizeof(int) : sizeof(int);
    Record* r = static_cast<Record*>(vsy_MallocArray(1, sizeof(Record) + perterm * n));
    if (!r) {
        vsy_ErrorReport("vis_MCase_MPCBegin", SYS_ERROR_MEMORY, "");
        return nullptr;
    }
    r->type = type;
    r->nterms = 0;
    r->capacity = n;
    r->rhs = 0.0;
    // The doubles come first so that they start at the header's end, which is a multiple of the
    // header's double and pointer alignment.
    char* data = reinterpret_cast<char*>(r + 1);
    r->coefficients = equation ? reinterpret_cast<double*>(data) : nullptr;
    r->nodes = reinterpret_cast<int*>(equation ? data + sizeof(double) * n : data);
    r->tags = equation ? r->nodes + n : nullptr;
    return r;
}

Record* Find(vis_MCase* mc, int index)
{
    // Starts null so that an index without a record yields null.
    void* value = nullptr;
    vsy_HashTableLookup(&mc->table, index, &value);
    return static_cast<Record*>(value);
}

void FreeRecord(void* record) { vsy_Free(record); }

// Stores a constraint's type, nodes and tags under the index (validated); null after the
// reports when memory fails.
Record* Store(vis_MCase* mc, const char* name, int index, int type, int n, const int* nodes, const int* tags)
{
    Record* r = Find(mc, index);
    // Reused only if it has room for n terms and has the same type; otherwise a new record
    // replaces it.
    if (!r || r->capacity < n || r->type != type) {
        Record* fresh = NewRecord(type, n);
        bool stored = false;
        if (fresh && r) {
            vsy_HashTableInsert(&mc->table, index, fresh); // replaces the record in its slot
            stored = true;
        } else if (fresh) {
            stored = vis_ObjectTableAdd(&mc->table, index, fresh) != 0;
        }
        if (!stored) {
            vsy_Free(fresh);
            mc->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
            return nullptr;
        }
        // The old record is freed only after the new one is stored, so a memory failure leaves the
        // index as it was.
        FreeRecord(r);
        r = fresh;
    }
    std::memcpy(r->nodes, nodes, sizeof(int) * static_cast<std::size_t>(n));
    if (r->tags)
        std::memcpy(r->tags, tags, sizeof(int) * static_cast<std::size_t>(n));
    r->type = type;
    r->nterms = n;
    // The maxima only grow; replacing or shrinking a constraint never lowers them.
    if (index > mc->maxindex)
        mc->maxindex = index;
    if (n > mc->maxterms)
        mc->maxterms = n;
    return r;
}

bool BadIndex(vis_MCase* mc, const char* name, int index)
{
    if (index >= 1)
        return false;
    Failf(mc, name, SYS_ERROR_VALUE, "index= %d", index);
    return true;
}

// Stores an equation; false when memory fails (reported).
bool SetEquation(vis_MCase* mc, const char* name, int index, int n, const int* nodes, const int* tags,
                 const double* coefficients, double rhs)
{
    Record* r = Store(mc, name, index, VIS_MCASE_EQUATION, n, nodes, tags);
    if (!r)
        return false;
    std::memcpy(r->coefficients, coefficients, sizeof(double) * static_cast<std::size_t>(n));
    r->rhs = rhs;
    // Raised for every equation stored with a nonzero right-hand side.
    if (rhs != 0.0)
        ++mc->nrhs;
    return true;
}

} // namespace

vis_MCase* vis_MCaseBegin()
{
    auto* mc = static_cast<vis_MCase*>(vsy_Malloc(sizeof(vis_MCase)));
    // Reports a failed allocation itself and leaves the record unset.
    vis_MCase_Construct(mc);
    return mc;
}

void vis_MCase_Construct(vis_MCase* mcase)
{
    if (!mcase) {
        vsy_ErrorReport("MCase", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    mcase->ierr = 0;
    mcase->maxindex = 0;
    mcase->maxterms = 0;
    mcase->nrhs = 0;
    vsy_HashTable_Construct(&mcase->table);
}

void vis_MCase_Destruct(vis_MCase* mcase)
{
    // Records are freed before the table so that none is lost.
    vsy_HashTableForEach(&mcase->table, FreeRecord);
    vsy_HashTable_Destruct(&mcase->table);
}

void vis_MCaseEnd(vis_MCase* mcase)
{
    if (!mcase)
        return;
    vis_MCase_Destruct(mcase);
    vsy_Free(mcase);
}

void vis_MCaseSetMPCdv(vis_MCase* mcase, int index, int n, const int* nodes, const int* tags,
                       const double* coefficients, double rhs)
{
    static const char* const name = "vis_MCaseSetMPCdv";
    if (BadIndex(mcase, name, index))
        return;
    if (n < 1) {
        Failf(mcase, name, SYS_ERROR_VALUE, "nterms= %d", n);
        return;
    }
    // All tags are checked before anything is stored, so a bad tag leaves the index unchanged.
    for (int i = 0; i < n; ++i) {
        if (tags[i] < 1 || tags[i] > 31) {
            Failf(mcase, name, SYS_ERROR_ENUM, "tag= %d", tags[i]);
            return;
        }
    }
    SetEquation(mcase, name, index, n, nodes, tags, coefficients, rhs);
}

void vis_MCaseSetCon(vis_MCase* mcase, int index, int type, const int* nodes)
{
    static const char* const name = "vis_MCaseSetCon";
    if (BadIndex(mcase, name, index))
        return;
    if (type < VIS_MCASE_TIE || type > VIS_MCASE_BEAM) {
        mcase->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "index= %d, type= %d", index, type);
        return;
    }
    // Two-node constraints always have exactly two nodes and no tags or coefficients.
    Store(mcase, name, index, type, 2, nodes, nullptr);
}

void vis_MCaseSetRHSdv(vis_MCase* mcase, int index, double rhs)
{
    static const char* const name = "vis_MCaseSetRHSdv";
    // Only an existing constraint of either kind can take a right-hand side.
    Record* r = index >= 1 ? Find(mcase, index) : nullptr;
    if (!r) {
        Failf(mcase, name, SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    // Counts only a change from zero to nonzero; setting it back to zero does not lower nrhs.
    if (r->rhs == 0.0 && rhs != 0.0)
        ++mcase->nrhs;
    r->rhs = rhs;
}

void vis_MCaseType(vis_MCase* mcase, int index, int* type)
{
    if (BadIndex(mcase, "vis_MCaseType", index))
        return;
    Record* r = Find(mcase, index);
    *type = r ? r->type : 0;
}

void vis_MCaseNum(vis_MCase* mcase, int index, int* n)
{
    if (BadIndex(mcase, "vis_MCaseNum", index))
        return;
    Record* r = Find(mcase, index);
    *n = r ? r->nterms : 0;
}

void vis_MCaseMPCdv(vis_MCase* mcase, int index, int* n, int* nodes, int* tags, double* coefficients, double* rhs)
{
    if (BadIndex(mcase, "vis_MCaseMPCdv", index))
        return;
    Record* r = Find(mcase, index);
    // A missing index or a two-node constraint yields n = 0 and leaves the caller's arrays
    // untouched.
    if (!r || r->type != VIS_MCASE_EQUATION) {
        *n = 0;
        return;
    }
    *n = r->nterms;
    // The caller's arrays must hold nterms entries; maxterms from vis_MCaseMax bounds that.
    const std::size_t count = static_cast<std::size_t>(r->nterms);
    std::memcpy(nodes, r->nodes, sizeof(int) * count);
    std::memcpy(tags, r->tags, sizeof(int) * count);
    std::memcpy(coefficients, r->coefficients, sizeof(double) * count);
    *rhs = r->rhs;
}

void vis_MCaseCon(vis_MCase* mcase, int index, int* type, int* n, int* nodes)
{
    if (BadIndex(mcase, "vis_MCaseCon", index))
        return;
    Record* r = Find(mcase, index);
    *type = r ? r->type : 0;
    *n = r ? r->nterms : 0;
    if (r)
        std::memcpy(nodes, r->nodes, sizeof(int) * static_cast<std::size_t>(r->nterms));
}

void vis_MCaseMax(vis_MCase* mcase, int* maxindex, int* maxterms, int* nrhs)
{
    *maxindex = mcase->maxindex;
    *maxterms = mcase->maxterms;
    *nrhs = mcase->nrhs;
}

void vis_MCaseAdd(vis_MCase* mcase, vis_MCase* other)
{
    static const char* const name = "vis_MCaseAdd";
    if (other == mcase) {
        mcase->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(name, SYS_ERROR_OPERATION, "Cannot add to itself");
        return;
    }
    int count = 0;
    vsy_HashTableCount(&other->table, &count);
    // New indices continue after this case's largest: with maxindex 10, the other's indices 3 and
    // 7 become 11 and 12.
    const int base = mcase->maxindex;
    // Checked before anything is added, so an overflowing addition changes nothing.
    if (count > INT_MAX - base) {
        Failf(mcase, name, SYS_ERROR_OVERFLOW, "index= %d", base);
        return;
    }
    // By ascending index, so that the appended constraints keep their order.
    vsy_HashTableInitIterOrder(&other->table);
    // k numbers the records in order, not by their own indices, so gaps in the other case close
    // up.
    for (int k = 1;; ++k) {
        int index = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(&other->table, &index, &value);
        auto* r = static_cast<Record*>(value);
        if (!r)
            break;
        if (r->type == VIS_MCASE_EQUATION) {
            // A memory failure stops the addition; the constraints already appended remain.
            if (!SetEquation(mcase, name, base + k, r->nterms, r->nodes, r->tags, r->coefficients, r->rhs))
                break;
            continue;
        }
        // A two-node constraint has no tags nor coefficients to make an equation of.
        Record* added = Store(mcase, name, base + k, r->type, r->nterms, r->nodes, nullptr);
        if (!added)
            break;
        // Store does not set a right-hand side, so it is copied and counted here.
        added->rhs = r->rhs;
        if (r->rhs != 0.0)
            ++mcase->nrhs;
    }
    // Restarts the other case's iteration, unordered, for its later users.
    vsy_HashTableInitIter(&other->table);
}
