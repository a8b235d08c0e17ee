/*
 * Keeps one primary integer per entity 1 .. count in the narrowest form that still reads back
 * every value set, plus per-entity chains of further values. Every primary read goes through
 * Primary, which dispatches on kind. Every write goes through Put, which does nothing for the
 * constant and identity kinds, so vis_AssocSet and vis_AssocAdd first call Convert or Grow to put
 * an array of the needed width in place. The chain heads are made on the first vis_AssocAdd; from
 * then on Convert, Grow, vis_AssocSetArray and vis_AssocSetConst extend them with GrowHeads
 * whenever they raise the capacity. Pool nodes are linked through their next slots into a free
 * list headed by freehead.
 */
#include "kit/model/connect/vis_Assoc.h"

#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

// Nodes in the first pool; each later growth doubles the pool or adds 1024 nodes, whichever is
// more.
const int kPoolStart = 256;

// The narrowest array kind holding v; the ranges are symmetric, so -128 and -32768 go to the next
// width. Kinds 2 .. 4 rise with width, which lets Wider and the comparison in vis_AssocSet take
// the larger number as the wider kind.
int Width(std::int64_t v)
{
    if (v >= -127 && v <= 127)
        return VIS_ASSOC_CHAR;
    if (v >= -32767 && v <= 32767)
        return VIS_ASSOC_SHORT;
    return VIS_ASSOC_INT;
}

int Wider(int a, int b) { return a > b ? a : b; }

// No bounds check: callers keep index within 1 .. count. A constant store returns the constant for
// every index.
int Primary(const vis_Assoc* a, int index)
{
    switch (a->kind) {
    case VIS_ASSOC_CHAR: return a->values8[index];
    case VIS_ASSOC_SHORT: return a->values16[index];
    case VIS_ASSOC_INT: return a->values32[index];
    case VIS_ASSOC_IDENTITY: return index;
    default: return a->constant;
    }
}

// The pointer is nulled so that a second call, or vis_Assoc_Destruct, does not free the array
// twice; the constant and identity kinds have no array and are ignored.
void FreeArray(vis_Assoc* a, int kind)
{
    switch (kind) {
    case VIS_ASSOC_CHAR: vsy_Free(a->values8), a->values8 = nullptr; break;
    case VIS_ASSOC_SHORT: vsy_Free(a->values16), a->values16 = nullptr; break;
    case VIS_ASSOC_INT: vsy_Free(a->values32), a->values32 = nullptr; break;
    default: break;
    }
}

// Arrays of other widths than the one in use are never read: release them.
void FreeOtherArrays(vis_Assoc* a)
{
    for (int kind = VIS_ASSOC_CHAR; kind <= VIS_ASSOC_INT; ++kind)
        if (kind != a->kind)
            FreeArray(a, kind);
}

void Fail(vis_Assoc* a, const char* name, const char* detail)
{
    a->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(name, SYS_ERROR_MEMORY, detail);
}

// The chain heads (when there are any) cover the indices up to newCapacity.
bool GrowHeads(vis_Assoc* a, int newCapacity)
{
    // Until the first vis_AssocAdd there are no heads to grow, and a smaller capacity never
    // shrinks them here.
    if (!a->heads || newCapacity <= a->capacity)
        return true;
    // capacity + 1 entries because index 0 is unused; the 64-bit count keeps INT_MAX + 1 from
    // overflowing.
    int* heads = static_cast<int*>(vsy_ReallocArray(a->heads, static_cast<std::int64_t>(newCapacity) + 1, sizeof(int)));
    if (!heads)
        return false;
    // Only the new entries are set to -1 (no chain); existing chains keep their heads.
    for (int i = a->capacity + 1; i <= newCapacity; ++i)
        heads[i] = -1;
    a->heads = heads;
    return true;
}

// A zero-filled array of `kind`'s width for the indices up to `capacity`.
void* NewArray(int kind, int capacity)
{
    // Zero-filling makes every index without a copied value read 0, which vis_AssocSet relies on
    // when it leaves gaps below a new index.
    const std::size_t size = kind == VIS_ASSOC_CHAR ? 1 : kind == VIS_ASSOC_SHORT ? 2 : 4;
    const std::int64_t n = static_cast<std::int64_t>(capacity) + 1;
    void* block = vsy_MallocArray(n, size);
    if (block)
        vsy_ByteZero(block, n * static_cast<std::int64_t>(size));
    return block;
}

void Put(vis_Assoc* a, int index, int value)
{
    switch (a->kind) {
    case VIS_ASSOC_CHAR: a->values8[index] = static_cast<signed char>(value); break;
    case VIS_ASSOC_SHORT: a->values16[index] = static_cast<short>(value); break;
    case VIS_ASSOC_INT: a->values32[index] = value; break;
    default: break;
    }
}

// Converts to the array kind `kind` holding the indices up to newCount: the primary values
// of 1 .. count are kept, the rest read 0.
bool Convert(vis_Assoc* a, int kind, int newCount, const char* name)
{
    // Never shrinks: the new array covers both the entities it had room for and the new highest
    // index.
    const int capacity = newCount > a->capacity ? newCount : a->capacity;
    // Heads are grown before anything is replaced, so a failure here or in NewArray leaves the
    // store in its old form.
    if (!GrowHeads(a, capacity)) {
        Fail(a, name, "");
        return false;
    }
    void* block = NewArray(kind, capacity);
    if (!block) {
        Fail(a, name, "");
        return false;
    }
    // The copy loops read through Primary while kind still names the old form; kind changes only
    // at the end. Example: a constant 5 over count 3 converted to SHORT gives values16[1..3] = 5
    // and 0 above.
    const int old = a->kind;
    switch (kind) {
    case VIS_ASSOC_CHAR: {
        signed char* v = static_cast<signed char*>(block);
        for (int i = 1; i <= a->count; ++i)
            v[i] = static_cast<signed char>(Primary(a, i));
        // Drops any leftover array of the target width before its pointer is overwritten.
        FreeArray(a, VIS_ASSOC_CHAR);
        a->values8 = v;
        break;
    }
    case VIS_ASSOC_SHORT: {
        short* v = static_cast<short*>(block);
        for (int i = 1; i <= a->count; ++i)
            v[i] = static_cast<short>(Primary(a, i));
        FreeArray(a, VIS_ASSOC_SHORT);
        a->values16 = v;
        break;
    }
    default: {
        int* v = static_cast<int*>(block);
        for (int i = 1; i <= a->count; ++i)
            v[i] = Primary(a, i);
        FreeArray(a, VIS_ASSOC_INT);
        a->values32 = v;
        break;
    }
    }
    // The old array, when there was one, is released only after the copy has read it.
    if (old == VIS_ASSOC_CHAR || old == VIS_ASSOC_SHORT)
        FreeArray(a, old);
    a->kind = kind;
    a->capacity = capacity;
    return true;
}

// Grows the array in use (and the chain heads) to hold `index`, by the kit's growth rule.
bool Grow(vis_Assoc* a, int index)
{
    // The kit's grow routine receives the index and returns the new capacity and array. Entries
    // from count + 1 up are then cleared, so indices skipped by a later set read 0.
    int capacity = a->capacity;
    int error = 0;
    switch (a->kind) {
    case VIS_ASSOC_CHAR: vsy_GrowChars(index, &capacity, reinterpret_cast<char**>(&a->values8), &error); break;
    case VIS_ASSOC_SHORT: vsy_GrowShorts(index, &capacity, &a->values16, &error); break;
    default: vsy_GrowInts(index, &capacity, &a->values32, &error); break;
    }
    if (error == 0) {
        for (int i = a->count + 1; i <= capacity; ++i)
            Put(a, i, 0);
        // capacity is stored only once the heads have followed, so ChainHead, which bounds by
        // capacity, never reads past the heads array.
        if (GrowHeads(a, capacity)) {
            a->capacity = capacity;
            return true;
        }
    }
    Fail(a, "vis_Assoc_Realloc", "");
    return false;
}

// Pool nodes: next at 2 * node, value at 2 * node + 1.
bool GrowPool(vis_Assoc* a, const char* detail)
{
    const std::int64_t size = a->poolsize;
    // Example: 0 -> 256 nodes, 256 -> 1280 (256 + 1024 beats 512), 1280 -> 2560; doubling wins
    // above 1024 nodes.
    std::int64_t grown = size == 0 ? kPoolStart : (2 * size > size + 1024 ? 2 * size : size + 1024);
    // Capped so that 2 * node + 1 still fits in an int; once at the cap, grown equals size and the
    // call fails instead of reallocating.
    if (grown > INT_MAX / 2)
        grown = INT_MAX / 2;
    int* pool = grown > size ? static_cast<int*>(vsy_ReallocArray(a->pool, 2 * grown, sizeof(int))) : nullptr;
    if (!pool) {
        Fail(a, "vis_AssocAdd", detail);
        return false;
    }
    // New nodes are linked in order, the last to the old free list, and become its front: growing
    // 256 to 1280 gives 256 -> 257 -> ... -> 1279 -> old freehead.
    for (std::int64_t n = size; n < grown; ++n)
        pool[2 * n] = n + 1 < grown ? static_cast<int>(n + 1) : a->freehead;
    a->freehead = static_cast<int>(size);
    a->freecount += static_cast<int>(grown - size);
    a->pool = pool;
    a->poolsize = static_cast<int>(grown);
    return true;
}

// Index 0 and below are never used; true means the caller must stop. The value goes into the
// message.
bool BadIndex(vis_Assoc* a, const char* name, int index, int value)
{
    if (index >= 1)
        return false;
    a->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "index= %d, aid= %d", index, value);
    return true;
}

// -1 (no further values) when no chains exist or the index lies outside the heads array.
int ChainHead(const vis_Assoc* a, int index)
{
    return a->heads && index >= 1 && index <= a->capacity ? a->heads[index] : -1;
}

} // namespace

vis_Assoc* vis_AssocBegin()
{
    // vis_Assoc_Construct reports a failed allocation itself, and the null pointer is returned to
    // the caller.
    vis_Assoc* assoc = static_cast<vis_Assoc*>(vsy_Malloc(sizeof(vis_Assoc)));
    vis_Assoc_Construct(assoc);
    return assoc;
}

void vis_Assoc_Construct(vis_Assoc* assoc)
{
    if (!assoc) {
        vsy_ErrorReport("Assoc", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    assoc->ierr = 0;
    assoc->count = 0;
    assoc->capacity = 0;
    // An empty store reads 0 everywhere: the constant kind with value 0 and count 0.
    assoc->kind = VIS_ASSOC_CONST;
    assoc->constant = 0;
    assoc->values8 = nullptr;
    assoc->values16 = nullptr;
    assoc->values32 = nullptr;
    assoc->freehead = -1;
    assoc->freecount = 0;
    assoc->heads = nullptr;
    assoc->poolsize = 0;
    assoc->pool = nullptr;
}

void vis_Assoc_Destruct(vis_Assoc* assoc)
{
    for (int kind = VIS_ASSOC_CHAR; kind <= VIS_ASSOC_INT; ++kind)
        FreeArray(assoc, kind);
    vsy_Free(assoc->heads);
    vsy_Free(assoc->pool);
    assoc->heads = nullptr;
    assoc->pool = nullptr;
}

void vis_AssocEnd(vis_Assoc* assoc)
{
    if (!assoc)
        return;
    vis_Assoc_Destruct(assoc);
    vsy_Free(assoc);
}

int vis_AssocError(vis_Assoc* assoc)
{
    return vsy_ObjectError(assoc);
}

void vis_AssocDef(vis_Assoc* assoc, int nument)
{
    if (nument < 0) {
        assoc->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_AssocDef", SYS_ERROR_VALUE, "nument= %d", nument);
        return;
    }
    // An error recorded before the reset stays in ierr.
    const int ierr = assoc->ierr;
    vis_Assoc_Destruct(assoc);
    vis_Assoc_Construct(assoc);
    assoc->ierr = ierr;
    // Only a size hint: no array exists yet, but the first Convert allocates max(newCount, nument)
    // entries.
    assoc->capacity = nument;
}

void vis_AssocSet(vis_Assoc* assoc, int index, int value)
{
    if (BadIndex(assoc, "vis_AssocSet", index, value))
        return;
    const int count = assoc->count;
    // The count only rises: setting index 2 in a store of count 5 keeps 5.
    const int newCount = index > count ? index : count;
    switch (assoc->kind) {
    // The constant form stays while it reads right. A set that repeats the constant at index at
    // most count + 1 only raises count; a larger index would leave a gap reading the constant
    // instead of 0. Values 1, 2 on entities 1, 2 turn it into the identity. Anything else converts
    // to an array wide enough for both the value and the constant, e.g. constant 5 then 300 gives
    // a SHORT array.
    case VIS_ASSOC_CONST:
        // With count 0 or 1, index 1 is the only value held, so replacing the constant is exact.
        if (count <= 1 && index == 1) {
            assoc->constant = value;
        } else if (index <= count + 1 && value == assoc->constant) {
        } else if (count == 1 && index == 2 && assoc->constant == 1 && value == 2) {
            assoc->kind = VIS_ASSOC_IDENTITY;
        } else {
            if (!Convert(assoc, Wider(Width(value), Width(assoc->constant)), newCount, "vis_AssocSet"))
                return;
            Put(assoc, index, value);
        }
        break;
    // Identity stays while a set repeats or extends 1, 2, 3 ...; otherwise the array must also
    // hold the old identity values, the largest of which is count.
    case VIS_ASSOC_IDENTITY:
        if (index <= count + 1 && value == index)
            break;
        if (!Convert(assoc, Wider(Width(value), Width(count)), newCount, "vis_AssocSet"))
            return;
        Put(assoc, index, value);
        break;
    // Array kinds: a value wider than the current kind forces a Convert, which also makes room for
    // newCount. Otherwise the array only grows when the index lies beyond capacity.
    default:
        if (Width(value) > assoc->kind) {
            if (!Convert(assoc, Width(value), newCount, "vis_AssocSet"))
                return;
        } else if (index > assoc->capacity && !Grow(assoc, index)) {
            return;
        }
        Put(assoc, index, value);
        break;
    }
    // Reached only when every step succeeded; each failure return leaves count as it was.
    assoc->count = newCount;
}

void vis_AssocGet(vis_Assoc* assoc, int index, int* value)
{
    *value = index >= 1 && index <= assoc->count ? Primary(assoc, index) : 0;
}

void vis_AssocSetArray(vis_Assoc* assoc, int n, const int* values)
{
    if (n < 0) {
        assoc->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_AssocSetArray", SYS_ERROR_VALUE, "nument= %d", n);
        return;
    }
    // Every value lies between lo and hi, and Width only grows with magnitude, so the extremes fix
    // the width: values -200 and 100 give SHORT. With n = 0, lo = hi = 0 and the store becomes
    // constant 0; an ascending 1 .. n is stored as an array, not as the identity.
    int lo = n > 0 ? values[0] : 0, hi = lo;
    for (int i = 1; i < n; ++i) {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    // The capacity never shrinks, so the existing chain heads stay in range.
    const int capacity = n > assoc->capacity ? n : assoc->capacity;
    if (!GrowHeads(assoc, capacity)) {
        Fail(assoc, "vis_AssocSetArray", "");
        return;
    }
    if (lo == hi) {
        assoc->kind = VIS_ASSOC_CONST;
        assoc->constant = lo;
    } else {
        const int kind = Wider(Width(lo), Width(hi));
        void* block = NewArray(kind, capacity);
        if (!block) {
            Fail(assoc, "vis_AssocSetArray", "");
            return;
        }
        // Frees the current array of this width before the new block takes its pointer. Arrays of
        // other widths go in FreeOtherArrays, which must run after kind has changed.
        FreeArray(assoc, kind);
        assoc->kind = kind;
        switch (kind) {
        case VIS_ASSOC_CHAR: assoc->values8 = static_cast<signed char*>(block); break;
        case VIS_ASSOC_SHORT: assoc->values16 = static_cast<short*>(block); break;
        default: assoc->values32 = static_cast<int*>(block); break;
        }
        for (int i = 0; i < n; ++i)
            Put(assoc, i + 1, values[i]);
    }
    // Only the array in use survives; the further-value chains are kept.
    FreeOtherArrays(assoc);
    assoc->count = n;
    assoc->capacity = capacity;
}

void vis_AssocSetConst(vis_Assoc* assoc, int n, int value)
{
    if (n < 0) {
        assoc->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_AssocSetConst", SYS_ERROR_VALUE, "nument= %d", n);
        return;
    }
    // As in vis_AssocSetArray with all values equal: the chains stay and the capacity never
    // shrinks.
    const int capacity = n > assoc->capacity ? n : assoc->capacity;
    if (!GrowHeads(assoc, capacity)) {
        Fail(assoc, "vis_AssocSetConst", "");
        return;
    }
    assoc->kind = VIS_ASSOC_CONST;
    assoc->constant = value;
    FreeOtherArrays(assoc);
    assoc->count = n;
    assoc->capacity = capacity;
}

void vis_AssocGetArray(vis_Assoc* assoc, int m, int* values)
{
    // At most count values are copied and the rest of the m entries are set to 0; a negative m
    // writes nothing.
    const int known = m < assoc->count ? m : assoc->count;
    switch (assoc->kind) {
    case VIS_ASSOC_CHAR:
        for (int i = 1; i <= known; ++i)
            values[i - 1] = assoc->values8[i];
        break;
    case VIS_ASSOC_SHORT:
        for (int i = 1; i <= known; ++i)
            values[i - 1] = assoc->values16[i];
        break;
    case VIS_ASSOC_INT:
        for (int i = 1; i <= known; ++i)
            values[i - 1] = assoc->values32[i];
        break;
    case VIS_ASSOC_IDENTITY:
        for (int i = 1; i <= known; ++i)
            values[i - 1] = i;
        break;
    default:
        for (int i = 1; i <= known; ++i)
            values[i - 1] = assoc->constant;
        break;
    }
    for (int i = known > 0 ? known : 0; i < m; ++i)
        values[i] = 0;
}

void vis_AssocAdd(vis_Assoc* assoc, int index, int value)
{
    if (BadIndex(assoc, "vis_AssocAdd", index, value))
        return;
    const int newCount = index > assoc->count ? index : assoc->count;
    // Chains are attached only to array stores. A constant or identity store first becomes an
    // array at the width of the constant or of count (the largest identity value), with room for
    // newCount.
    if (assoc->kind == VIS_ASSOC_CONST || assoc->kind == VIS_ASSOC_IDENTITY) {
        const int width = Width(assoc->kind == VIS_ASSOC_CONST ? assoc->constant : assoc->count);
        if (!Convert(assoc, width, newCount, "vis_AssocAdd"))
            return;
    }
    // Heads are made before Grow, so that Grow's GrowHeads extends them along with the array;
    // every entry starts at -1, no chain.
    if (!assoc->heads) {
        int* heads = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(assoc->capacity) + 1, sizeof(int)));
        if (!heads) {
            Fail(assoc, "vis_AssocAdd", "Malloc asmsta");
            return;
        }
        for (int i = 0; i <= assoc->capacity; ++i)
            heads[i] = -1;
        assoc->heads = heads;
    }
    if (!assoc->pool && !GrowPool(assoc, "Malloc asmval"))
        return;
    if (index > assoc->capacity && !Grow(assoc, index))
        return;
    // The free list can run empty even with a pool; GrowPool then adds nodes before one is taken.
    if (assoc->freehead < 0 && !GrowPool(assoc, "Realloc asmval"))
        return;
    // Pops the free-list head and pushes it on the front of the index's chain, so later values
    // come first. The primary value is untouched, and an index above the old count reads primary
    // 0.
    const int node = assoc->freehead;
    assoc->freehead = assoc->pool[2 * node];
    --assoc->freecount;
    assoc->pool[2 * node] = assoc->heads[index];
    assoc->pool[2 * node + 1] = value;
    assoc->heads[index] = node;
    assoc->count = newCount;
}

void vis_AssocUni(vis_Assoc* assoc, int index, int value)
{
    if (BadIndex(assoc, "vis_AssocUni", index, value))
        return;
    int primary = 0;
    vis_AssocGet(assoc, index, &primary);
    // Primary 0 counts as empty. Otherwise the primary and every chained value are checked, so no
    // value is held twice.
    if (primary == 0) {
        vis_AssocSet(assoc, index, value);
        return;
    }
    if (primary == value)
        return;
    for (int node = ChainHead(assoc, index); node >= 0; node = assoc->pool[2 * node])
        if (assoc->pool[2 * node + 1] == value)
            return;
    vis_AssocAdd(assoc, index, value);
}

void vis_AssocNum(vis_Assoc* assoc, int index, int* num)
{
    // Starts at 1 because the primary value always counts, even when it reads 0; an index out of
    // range or without a chain gives 1.
    int n = 1;
    for (int node = ChainHead(assoc, index); node >= 0; node = assoc->pool[2 * node])
        ++n;
    *num = n;
}

void vis_AssocAll(vis_Assoc* assoc, int index, int* num, int* values)
{
    // values must hold vis_AssocNum entries: values[0] is the primary, then the chain from head to
    // tail.
    vis_AssocGet(assoc, index, &values[0]);
    int n = 1;
    for (int node = ChainHead(assoc, index); node >= 0; node = assoc->pool[2 * node])
        values[n++] = assoc->pool[2 * node + 1];
    *num = n;
}

void vis_AssocDel(vis_Assoc* assoc, int index)
{
    // Each node is pushed on the free list for reuse by vis_AssocAdd. The pool never shrinks and
    // the primary value is left as it is.
    int node = ChainHead(assoc, index);
    while (node >= 0) {
        const int next = assoc->pool[2 * node];
        assoc->pool[2 * node] = assoc->freehead;
        assoc->freehead = node;
        ++assoc->freecount;
        node = next;
    }
    if (assoc->heads && index >= 1 && index <= assoc->capacity)
        assoc->heads[index] = -1;
}

void vis_AssocFit(vis_Assoc* assoc)
{
    // Constant and identity stores hold no array and are left alone, as is a store already at its
    // count.
    if (assoc->kind < VIS_ASSOC_CHAR || assoc->kind > VIS_ASSOC_INT || assoc->capacity == assoc->count)
        return;
    // count + 1 elements because index 0 is unused; with count 0 one element remains.
    const std::int64_t n = static_cast<std::int64_t>(assoc->count) + 1;
    void* block = nullptr;
    switch (assoc->kind) {
    case VIS_ASSOC_CHAR: block = vsy_ReallocArray(assoc->values8, n, 1); break;
    case VIS_ASSOC_SHORT: block = vsy_ReallocArray(assoc->values16, n, 2); break;
    default: block = vsy_ReallocArray(assoc->values32, n, 4); break;
    }
    // On failure nothing has changed, and capacity still describes the old array.
    if (!block) {
        Fail(assoc, "vis_AssocFit", "");
        return;
    }
    switch (assoc->kind) {
    case VIS_ASSOC_CHAR: assoc->values8 = static_cast<signed char*>(block); break;
    case VIS_ASSOC_SHORT: assoc->values16 = static_cast<short*>(block); break;
    default: assoc->values32 = static_cast<int*>(block); break;
    }
    if (assoc->heads) {
        // Chains exist only up to the count; a failed shrink keeps the larger array.
        if (int* heads = static_cast<int*>(vsy_ReallocArray(assoc->heads, n, sizeof(int))))
            assoc->heads = heads;
    }
    assoc->capacity = assoc->count;
}
