/*
 * Holds a mesh: node coordinates in single or double precision (set by ipre) and, for each
 * element, a shape code, three orders and a node list, plus association tables for nodes and
 * elements. Most queries first try a slot of an attached vis_GridFun and fall back to the stored
 * data only when that slot is empty. Coordinates live in a table of blocks of three values per
 * node: one block that grows from 32 up to 65,536 nodes, then more zeroed blocks of 65,536, so
 * node id sits in block (id-1) >> blockshift. Element node lists are appended in element order
 * into pages of 1 << kPageShift elements; offset is relative to the page and pagestart accumulates
 * page sizes, so a list's global position is pagestart[p] + offset[e]. vis_ConnectDef (also called
 * by vis_ConnectPre) clears everything but the part tables; vis_ConnectSetTopology then appends
 * elements, turning any gap into blank (-1) elements, and vis_ConnectSetElemNode fills their
 * lists, each change calling vis_Connect_FreeKernel.
 */
#include "kit/model/connect/vis_Connect.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ConnectInternal.h"

using namespace vis_connect;

namespace {

// Largest block shift: the single coordinate block grows until it holds 1 << 16 nodes, after which
// further blocks of that size are added, so coordcap becomes nblocks << kMaxShift.
constexpr int kMaxShift = 16; // blocks of 65,536 nodes
// Starting capacity of scratchlist, made at construction and kept by Clear until the object is
// destructed.
constexpr int kScratchStart = 64;

// ------------------------------------------------------------------ coordinate blocks

template <typename T>
T** Blocks(vis_Connect* c);
// Blocks<T> and SetBlocks pick the float or the double table, so each template below touches only
// the table of the precision it stores.
template <>
float** Blocks<float>(vis_Connect* c)
{
    return c->coords;
}
template <>
double** Blocks<double>(vis_Connect* c)
{
    return c->coordd;
}
void SetBlocks(vis_Connect* c, float** b)
{
    c->coords = b;
}
void SetBlocks(vis_Connect* c, double** b)
{
    c->coordd = b;
}

// Frees every block of both tables and returns the block geometry to its starting 32 nodes, so the
// next stored coordinate begins again with one small block.
void FreeCoords(vis_Connect* c)
{
    for (int b = 0; b < c->nblocks; ++b) {
        if (c->coords)
            vsy_Free(c->coords[b]);
        if (c->coordd)
            vsy_Free(c->coordd[b]);
    }
    vsy_Free(c->coords);
    vsy_Free(c->coordd);
    c->coords = nullptr;
    c->coordd = nullptr;
    c->nblocks = 0;
    c->blockshift = 5;
    c->blocksize = 32;
    c->coordcap = 0;
}

// A block holds three values per node; zeroing is optional because SetCoordsArrayT overwrites
// every full block and zeroes only its partly filled last one.
template <typename T>
T* NewBlock(int nodes, bool zero)
{
    T* block = static_cast<T*>(vsy_MallocArray(3LL * nodes, sizeof(T)));
    if (block && zero)
        vsy_ByteZero(block, 3LL * nodes * static_cast<std::int64_t>(sizeof(T)));
    return block;
}

// The first block, of the block size, zeroed.
template <typename T>
bool AllocCoords(vis_Connect* c, const char* name)
{
    // The table has a single entry; on any failure both allocations are released and nothing is
    // installed, so nblocks stays 0.
    T** table = static_cast<T**>(vsy_Malloc(sizeof(T*)));
    T* block = table ? NewBlock<T>(c->blocksize, true) : nullptr;
    if (!block) {
        vsy_Free(table);
        Fail(c, name, SYS_ERROR_MEMORY, sizeof(T) == sizeof(float) ? "Malloc coords" : "Malloc coordd");
        return false;
    }
    table[0] = block;
    SetBlocks(c, table);
    c->nblocks = 1;
    c->coordcap = c->blocksize;
    return true;
}

// The single block enlarged to 1 << shift nodes (new slots zeroed).
template <typename T>
bool ResizeCoords(vis_Connect* c, int shift)
{
    // Reached only while blockshift < kMaxShift, when the table has exactly one block. The realloc
    // keeps the first blocksize nodes and the loop zeroes the rest: growing from shift 5 to 7
    // keeps 96 values and zeroes values 96..383.
    const int size = 1 << shift;
    T** table = Blocks<T>(c);
    T* block = static_cast<T*>(vsy_ReallocArray(table[0], 3LL * size, sizeof(T)));
    if (!block) {
        Fail(c, "vis_Connect_ResizeCoords", SYS_ERROR_MEMORY, "%s", "");
        return false;
    }
    for (std::int64_t i = 3LL * c->blocksize; i < 3LL * size; ++i)
        block[i] = 0;
    table[0] = block;
    c->blockshift = shift;
    c->blocksize = size;
    c->coordcap = size;
    return true;
}

// The block table extended to block `last` with zeroed blocks of 65,536 nodes.
template <typename T>
bool ReallocCoords(vis_Connect* c, int last)
{
    // The enlarged table is installed before any block is made, and nblocks counts only the blocks
    // actually made, so a failed block leaves a consistent table that a later call extends from
    // where it stopped.
    T** table = static_cast<T**>(vsy_ReallocArray(Blocks<T>(c), static_cast<std::int64_t>(last) + 1, sizeof(T*)));
    if (!table) {
        Fail(c, "vis_Connect_ReallocCoords", SYS_ERROR_MEMORY, "%s", "");
        return false;
    }
    SetBlocks(c, table);
    while (c->nblocks <= last) {
        T* block = NewBlock<T>(c->blocksize, true);
        if (!block) {
            Fail(c, "vis_Connect_ReallocCoords", SYS_ERROR_MEMORY, "%s", "");
            return false;
        }
        table[c->nblocks++] = block;
        // StoreCoords calls this only after blockshift has reached kMaxShift, so every block holds
        // 1 << 16 nodes and the capacity follows from the block count.
        c->coordcap = c->nblocks << kMaxShift;
    }
    return true;
}

// Stores node id's coordinates in the blocks of precision T (the one in force).
template <typename T>
bool StoreCoords(vis_Connect* c, const char* name, int id, const T x[3])
{
    // With no blocks yet, an all-zero coordinate is not stored at all: BlockCoords returns zero
    // for any node outside the blocks, so allocation waits for the first nonzero value.
    if (c->nblocks == 0) {
        c->coordcap = c->blocksize;
        if (x[0] == 0 && x[1] == 0 && x[2] == 0)
            return true;
        if (!AllocCoords<T>(c, name))
            return false;
    }
    const int n = id - 1;
    // First widen the single block until node n fits or the shift reaches kMaxShift. Example id
    // 100: n = 99, 99 >> 5 = 3 is past block 0, the shift rises to 7 (99 >> 7 = 0) and block 0
    // becomes 128 nodes.
    if ((n >> c->blockshift) >= c->nblocks) {
        if (c->blockshift < kMaxShift) {
            int shift = c->blockshift;
            while (shift < kMaxShift && (n >> shift) != 0)
                ++shift;
            if (!ResizeCoords<T>(c, shift))
                return false;
        }
        // Still beyond the blocks once they are full size: add blocks up to n >> 16. Example id
        // 70000: the single block grows to 65,536 nodes, 69999 >> 16 = 1, so one more block is
        // added and coordcap becomes 131,072.
        if ((n >> c->blockshift) >= c->nblocks && !ReallocCoords<T>(c, n >> kMaxShift))
            return false;
    }
    const int b = n >> c->blockshift;
    // Block b holds nodes b << blockshift onward; the node's three values start at three times its
    // position inside that block.
    T* slot = Blocks<T>(c)[b] + 3LL * (n - (b << c->blockshift));
    slot[0] = x[0];
    slot[1] = x[1];
    slot[2] = x[2];
    return true;
}

// ------------------------------------------------------------------ per-element arrays

template <typename T>
bool NewZeroed(T** array, std::int64_t n)
{
    *array = static_cast<T*>(vsy_MallocArray(n, sizeof(T)));
    if (*array)
        vsy_ByteZero(*array, n * static_cast<std::int64_t>(sizeof(T)));
    return *array != nullptr;
}

// Releases the per-element arrays, the integration-point cache and every page with its
// bookkeeping; elemcap and the element counts are reset separately by Clear.
void FreeTopology(vis_Connect* c)
{
    vsy_Free(c->shape);
    vsy_Free(c->maxi);
    vsy_Free(c->maxj);
    vsy_Free(c->maxk);
    vsy_Free(c->nnode);
    vsy_Free(c->offset);
    vsy_Free(c->neip);
    vsy_Free(c->eipstart);
    c->shape = nullptr;
    c->maxi = nullptr;
    c->maxj = nullptr;
    c->maxk = nullptr;
    c->nnode = nullptr;
    c->offset = nullptr;
    c->neip = nullptr;
    c->eipstart = nullptr;
    c->eipbuilt = 0;
    c->eiptotal = 0;
    for (int p = 0; p < c->npages; ++p)
        vsy_Free(c->pages[p]);
    vsy_Free(c->pages);
    vsy_Free(c->pagecap);
    vsy_Free(c->pageused);
    vsy_Free(c->pagestart);
    c->pages = nullptr;
    c->pagecap = nullptr;
    c->pageused = nullptr;
    c->pagestart = nullptr;
    c->npages = 0;
    c->totalloc = 0;
    c->totused = 0;
}

// Resizes an existing per-element array to hold slots 0..capacity (+ extra).
template <typename T>
bool Resize(T** array, int capacity, int extra = 0)
{
    // An array not made yet stays null and returns success; lazily made arrays are created later
    // at elemcap + 1, so ResizeTopology's result only reflects arrays that exist.
    if (!*array)
        return true;
    // Slot 0 is unused (elements count from 1); offset asks for one extra slot because offset[e +
    // 1] holds the end of element e's list.
    T* grown = static_cast<T*>(vsy_ReallocArray(*array, static_cast<std::int64_t>(capacity) + 1 + extra, sizeof(T)));
    if (!grown)
        return false;
    *array = grown;
    return true;
}

// Every per-element array resized to one capacity; new slots: shape -1, others 0.
bool ResizeTopology(vis_Connect* c, int capacity)
{
    const int old = c->elemcap;
    // Every array is tried: a shrink that fails keeps a larger array, which is harmless.
    bool ok = Resize(&c->shape, capacity);
    ok = Resize(&c->maxi, capacity) && ok;
    ok = Resize(&c->maxj, capacity) && ok;
    ok = Resize(&c->maxk, capacity) && ok;
    ok = Resize(&c->nnode, capacity) && ok;
    ok = Resize(&c->offset, capacity, 1) && ok;
    ok = Resize(&c->neip, capacity) && ok;
    // A shrink always lowers elemcap, even when some reallocations failed and left longer arrays.
    if (capacity < old) {
        c->elemcap = capacity;
        return true;
    }
    if (!ok)
        return false;
    // New slots old+1..capacity are initialised; offset's are shifted by one, so offset[old + 1],
    // the end of element old's list, keeps its value.
    for (int i = old + 1; i <= capacity; ++i) {
        if (c->shape)
            c->shape[i] = -1;
        if (c->maxi)
            c->maxi[i] = 0;
        if (c->maxj)
            c->maxj[i] = 0;
        if (c->maxk)
            c->maxk[i] = 0;
        if (c->nnode)
            c->nnode[i] = 0;
        if (c->offset)
            c->offset[i + 1] = 0;
        if (c->neip)
            c->neip[i] = 0;
    }
    c->elemcap = capacity;
    return true;
}

// Grows the per-element arrays by the growth rule so that index fits.
bool ReallocTopology(vis_Connect* c, int index)
{
    // On failure elemcap is unchanged, though arrays that did grow keep their larger size.
    if (ResizeTopology(c, vsy_GrowCapacity(index, c->elemcap)))
        return true;
    Fail(c, "vis_Connect_ReallocTopology", SYS_ERROR_MEMORY, "%s", "");
    return false;
}

// A page's storage resized to exactly `capacity` entries (new entries zeroed).
bool ResizePage(vis_Connect* c, int p, int capacity)
{
    // Capacity 0 frees the page and leaves it null. totalloc follows the sum of all page
    // capacities: cutting a page from 100 to 60 entries subtracts 40.
    const int old = c->pagecap[p];
    if (capacity == old)
        return true;
    int* page = nullptr;
    if (capacity > 0) {
        page = static_cast<int*>(vsy_ReallocArray(c->pages[p], capacity, sizeof(int)));
        if (!page)
            return false;
        for (int i = old; i < capacity; ++i)
            page[i] = 0;
    } else {
        vsy_Free(c->pages[p]);
    }
    c->pages[p] = page;
    c->pagecap[p] = capacity;
    c->totalloc += static_cast<std::int64_t>(capacity) - old;
    return true;
}

// Room for `need` entries in page p, by the growth rule.
bool ReserveInPage(vis_Connect* c, int p, std::int64_t need)
{
    if (need <= c->pagecap[p])
        return true;
    // A need above INT_MAX fails before it is narrowed for the growth rule.
    if (need > INT_MAX || !ResizePage(c, p, vsy_GrowCapacity(static_cast<int>(need), c->pagecap[p]))) {
        Fail(c, "vis_Connect_ReallocElemNode", SYS_ERROR_MEMORY, "%s", "");
        return false;
    }
    return true;
}

// The page table holds `pages` pages.
bool ReservePages(vis_Connect* c, int pages)
{
    if (pages <= c->npages)
        return true;
    // Each of the four tables is installed as soon as it is reallocated, so a later failure leaves
    // no freed pointer behind; npages is not raised here, and pagestart gets one extra slot for
    // the end of the last page.
    int** table = static_cast<int**>(vsy_ReallocArray(c->pages, pages, sizeof(int*)));
    if (table)
        c->pages = table;
    int* cap = table ? static_cast<int*>(vsy_ReallocArray(c->pagecap, pages, sizeof(int))) : nullptr;
    if (cap)
        c->pagecap = cap;
    int* used = cap ? static_cast<int*>(vsy_ReallocArray(c->pageused, pages, sizeof(int))) : nullptr;
    if (used)
        c->pageused = used;
    std::int64_t* start =
        used ? static_cast<std::int64_t*>(vsy_ReallocArray(c->pagestart, static_cast<std::int64_t>(pages) + 1, sizeof(std::int64_t)))
             : nullptr;
    if (!start) {
        Fail(c, "vis_Connect_ReallocElemNode", SYS_ERROR_MEMORY, "%s", "");
        return false;
    }
    c->pagestart = start;
    return true;
}

// Appends element `index` (= numelem + 1) with `count` nodes to its page. The page table
// holds its page.
bool AppendToPage(vis_Connect* c, int index, int count)
{
    // Page p holds elements p << kPageShift + 1 onward; the element starts a new page when its low
    // bits are zero.
    const int p = (index - 1) >> kPageShift;
    if (((index - 1) & kPageMask) == 0) {
        // Elements reserved or declared ahead fill the page: sized once for them at this
        // element's node count (models are mostly runs of one type; the page is cut to its use
        // when the next page starts) instead of grown a tenth at a time. Not for a large
        // first element (a polyhedron), whose size says little about the rest.
        std::int64_t room = count;
        const int ahead = std::max(c->elemcap, c->declelem);
        // Example: element 1 with 4 nodes and elemcap 10 gets room for 4 * 10 = 40 entries when a
        // page holds at least 10 elements, so the next nine same-sized elements need no
        // reallocation.
        if (count > 0 && count <= 64 && ahead > index)
            room = static_cast<std::int64_t>(count) * std::min(ahead - index + 1, kPageMask + 1);
        int* page = nullptr;
        // An element with no nodes at a page start makes no storage: the page stays null with
        // capacity 0.
        if (count > 0 && !NewZeroed(&page, room)) {
            Fail(c, "vis_Connect_ReallocElemNode", SYS_ERROR_MEMORY, "%s", "");
            return false;
        }
        // The previous page is now complete, so it is cut to what it uses; a failed cut leaves it
        // and totalloc as they were.
        if (p > 0)
            ResizePage(c, p - 1, c->pageused[p - 1]); // shrinking keeps the page when it fails
        if (p == 0)
            c->pagestart[0] = 0;
        c->pages[p] = page;
        c->pagecap[p] = count > 0 ? static_cast<int>(room) : 0;
        c->pageused[p] = count;
        // pagestart[p + 1] is the running end of the last page, advanced by every later append to
        // it.
        c->pagestart[p + 1] = c->pagestart[p] + count;
        c->npages = p + 1;
        c->totalloc += c->pagecap[p];
        // Offsets are relative to their page, so the first element of every page starts at 0.
        c->offset[index] = 0;
    } else {
        // Within a page the list goes right after the entries already used, after making room.
        const std::int64_t need = static_cast<std::int64_t>(c->pageused[p]) + count;
        if (!ReserveInPage(c, p, need))
            return false;
        c->offset[index] = c->pageused[p];
        c->pageused[p] = static_cast<int>(need);
        c->pagestart[p + 1] += count;
    }
    // For the last element of a page this end value lasts only until the next page begins, since
    // that page's first element writes 0 into the same offset slot.
    c->offset[index + 1] = c->offset[index] + count;
    c->totused += count;
    return true;
}

// Changes the node count of existing element e (in its page) by diff; the list keeps its
// first entries, new entries are 0.
bool ResizeInPage(vis_Connect* c, int e, int count)
{
    // Used only for an element already stored. The list keeps its first min(old, count) entries;
    // the entries of later elements in the page are moved by diff.
    const int old = c->nnode[e];
    const int diff = count - old;
    if (diff == 0)
        return true;
    const int p = (e - 1) >> kPageShift;
    const std::int64_t need = static_cast<std::int64_t>(c->pageused[p]) + diff;
    if (!ReserveInPage(c, p, need))
        return false;
    int* page = c->pages[p];
    const int from = c->offset[e] + old;
    const int to = c->offset[e] + count;
    const int tail = c->pageused[p] - from;
    // The entries of the later elements move from the old end of e's list to its new end. Example:
    // offset 8, 4 nodes growing to 6 in a page using 20 entries: the 8 entries at 12..19 move to
    // 14..21, entries 12 and 13 become 0, and the page uses 22.
    if (tail > 0)
        vsy_ByteCopy(page + from, page + to, static_cast<std::int64_t>(tail) * sizeof(int));
    for (int i = from; i < to; ++i)
        page[i] = 0;
    // pageEnd is the last element index belonging to page p; later elements in the same page have
    // their offsets shifted.
    const std::int64_t pageEnd = static_cast<std::int64_t>(p + 1) << kPageShift;
    const int lastInPage = pageEnd < c->numelem ? static_cast<int>(pageEnd) : c->numelem;
    for (int i = e + 1; i <= lastInPage; ++i)
        c->offset[i] += diff;
    // Only the last page keeps a valid end slot after its last element; in an earlier page that
    // slot is the next page's first offset, 0.
    if (lastInPage == c->numelem)
        c->offset[lastInPage + 1] += diff; // the end of the last list
    c->pageused[p] = static_cast<int>(need);
    // Every later page's start, including the end slot at npages, moves by the same diff.
    for (int q = p + 1; q <= c->npages; ++q)
        c->pagestart[q] += diff;
    c->totused += diff;
    return true;
}

// maxi and maxj arrays are made only when a nonzero order or a polygon/polyhedron first appears;
// being zeroed, every element stored before reads order 0.
bool EnsureOrderArray(vis_Connect* c, int** array, const char* detail)
{
    if (*array)
        return true;
    if (NewZeroed(array, static_cast<std::int64_t>(c->elemcap) + 1))
        return true;
    Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", detail);
    return false;
}

// Same lazy making as EnsureOrderArray, for the short maxk array.
bool EnsureMaxk(vis_Connect* c)
{
    if (c->maxk)
        return true;
    if (NewZeroed(&c->maxk, static_cast<std::int64_t>(c->elemcap) + 1))
        return true;
    Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc elemmaxk");
    return false;
}

// The arrays made by the first topology.
bool FirstTopology(vis_Connect* c)
{
    // Arrays are sized at elemcap + 1, where elemcap is the declared or reserved count; shape is
    // filled with -1 so that every not yet defined slot is a blank element.
    const std::int64_t n = static_cast<std::int64_t>(c->elemcap) + 1;
    if (!c->shape) {
        c->shape = static_cast<signed char*>(vsy_MallocArray(n, 1));
        if (!c->shape) {
            Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc elemshap");
            return false;
        }
        vsy_ByteFill(c->shape, n, -1);
    }
    if (!c->offset && !NewZeroed(&c->offset, n + 1)) {
        Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc elemshap");
        return false;
    }
    if (!c->nnode && !NewZeroed(&c->nnode, n)) {
        Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc elnosize");
        return false;
    }
    return true;
}

// Scratch node lists for elements of `count` nodes.
bool GrowScratch(vis_Connect* c, int count)
{
    // scratch1 and scratch2 keep 100 entries to spare beyond the largest element seen, and
    // scratchlist holds exactly count; none of them ever shrinks here.
    const std::int64_t want = static_cast<std::int64_t>(count) + 100;
    if (want > c->scratchcap) {
        int* a = static_cast<int*>(vsy_ReallocArray(c->scratch1, want, sizeof(int)));
        if (a)
            c->scratch1 = a;
        int* b = a ? static_cast<int*>(vsy_ReallocArray(c->scratch2, want, sizeof(int))) : nullptr;
        if (!b) {
            Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc scratch");
            return false;
        }
        c->scratch2 = b;
        c->scratchcap = static_cast<int>(want);
    }
    if (count > c->scratchlistcap) {
        int* l = static_cast<int*>(vsy_ReallocArray(c->scratchlist, count, sizeof(int)));
        if (!l) {
            Fail(c, "vis_ConnectSetTopology", SYS_ERROR_MEMORY, "%s", "Malloc scratch");
            return false;
        }
        c->scratchlist = l;
        c->scratchlistcap = count;
    }
    return true;
}

// Element class (association 0) of a new element.
int ElementClass(const vis_Connect* c, int shape)
{
    // The class depends on the shape and, for shapes 1, 2, 3 and 8, on whether ndim is 2; blanks
    // and every other shape take 1.
    switch (shape) {
    case 0: return 13;
    case 1: return c->ndim == 2 ? 2 : 4;
    case 2:
    case 3:
    case 8: return c->ndim == 2 ? 1 : 2;
    default: return 1;
    }
}

bool SetElemClass(vis_Connect* c, int e, int shape)
{
    // Without an element association table there is no class to record.
    vis_Assoc* store = c->elemassoc[0];
    if (!store)
        return true;
    vis_AssocSet(store, e, ElementClass(c, shape));
    TakeStoreError(c, store);
    return c->ierr == 0 || c->ierr != SYS_ERROR_MEMORY;
}

void StoreTopology(vis_Connect* c, int e, int shape, int maxi, int maxj, int maxk, int count)
{
    // Orders go only into arrays that exist; maxk is narrowed to short, which ValidOrders limits
    // to 32767.
    c->shape[e] = static_cast<signed char>(shape);
    if (c->maxi)
        c->maxi[e] = maxi;
    if (c->maxj)
        c->maxj[e] = maxj;
    if (c->maxk)
        c->maxk[e] = static_cast<short>(maxk);
    c->nnode[e] = count;
}

bool ValidOrders(int shape, int maxi, int maxj, int maxk)
{
    // maxj is tested as unsigned, so a negative maxj also goes to the second test. Example: maxj
    // 0x10002 is accepted only with maxi 3 or 4, maxk at most 3 and a shape other than 8 or 9.
    if (maxi < 0 || maxk < 0 || maxk > 32767)
        return false;
    const auto j = static_cast<unsigned>(maxj);
    if (j <= 0xFFFF)
        return true;
    return (maxi == 3 || maxi == 4) && (j & 0xFFFF) <= 3 && maxk <= 3 && shape != 8 && shape != 9;
}

// ------------------------------------------------------------------ coordinates, generic

template <typename T>
void ReadNode(vis_Connect* c, int node, T x[3]);

template <>
void ReadNode<double>(vis_Connect* c, int node, double x[3])
{
    BlockCoords(c, node, x);
}

template <>
void ReadNode<float>(vis_Connect* c, int node, float x[3])
{
    // Fast path for nodes inside the float blocks.
    if (c->coords && node >= 1 && node <= c->coordcap) {
        const int n = node - 1;
        const int b = n >> c->blockshift;
        if (b < c->nblocks) {
            const float* slot = c->coords[b] + 3LL * (n - (b << c->blockshift));
            x[0] = slot[0], x[1] = slot[1], x[2] = slot[2];
            return;
        }
    }
    // Otherwise read through BlockCoords (double blocks, or zeros past the blocks) and narrow the
    // result.
    double d[3];
    BlockCoords(c, node, d);
    vsy_DoubleToFloat(d, x, 3);
}

bool CheckNodeList(vis_Connect* c, const char* name, int nix, const int* ix)
{
    // Reports the bad count or node but leaves ierr untouched, unlike Fail.
    if (nix <= 0) {
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "nix= %d", nix);
        return false;
    }
    for (int i = 0; i < nix; ++i) {
        if (ix[i] < 1 || ix[i] > c->numnode) {
            vsy_ErrorReportf(name, SYS_ERROR_VALUE, "ix[%d]= %d", i, ix[i]);
            return false;
        }
    }
    return true;
}

// Coordinates from an attached grid-function table (slot 5; double precision through slot
// 17, or slot 5 widened when the table lacks 17); false without one.
bool ForwardCoords(vis_Connect* c, int nix, const int* ix, float* x)
{
    auto* f = Slot<vis_GridFunCoords>(c, VIS_GRIDFUN_COORDS);
    if (!f)
        return false;
    f(SlotObject(c), nix, ix, x);
    return true;
}

bool ForwardCoords(vis_Connect* c, int nix, const int* ix, double* x)
{
    auto* f = Slot<vis_GridFunCoords>(c, VIS_GRIDFUN_COORDS);
    if (!f)
        return false;
    // Preferred: the whole list in double at once; else each node alone through the float slot,
    // widened into its three places.
    if (auto* g = Slot<vis_GridFunCoordsdv>(c, VIS_GRIDFUN_COORDSDV)) {
        g(SlotObject(c), nix, ix, x);
        return true;
    }
    for (int i = 0; i < nix; ++i) {
        float v[3];
        f(SlotObject(c), 1, ix + i, v);
        x[3 * i] = v[0], x[3 * i + 1] = v[1], x[3 * i + 2] = v[2];
    }
    return true;
}

// Coordinates of one node through the sources in force.
template <typename T>
void NodeCoords(vis_Connect* c, int node, T x[3])
{
    // Nodes are read from the stored blocks only when no coordinate slot is attached.
    if (!ForwardCoords(c, 1, &node, x))
        ReadNode(c, node, x);
}

template <typename T>
void SetCoordsT(vis_Connect* c, const char* name, int id, const T x[3])
{
    // Ids start at 1; IndexLimit of the declared and current counts bounds them.
    if (id <= 0 || id > IndexLimit(c->declnode, c->numnode)) {
        Fail(c, name, SYS_ERROR_VALUE, "id= %d", id);
        return;
    }
    bool stored;
    // The stored precision follows ipre, not the argument type: with ipre 2, double input is
    // narrowed by vsy_DoubleToFloat; with ipre 4, float input is widened.
    if (c->ipre == 4) {
        const double d[3] = {static_cast<double>(x[0]), static_cast<double>(x[1]), static_cast<double>(x[2])};
        stored = StoreCoords<double>(c, name, id, d);
    } else {
        float f[3];
        if (sizeof(T) == sizeof(float)) {
            f[0] = static_cast<float>(x[0]), f[1] = static_cast<float>(x[1]), f[2] = static_cast<float>(x[2]);
        } else {
            const double d[3] = {static_cast<double>(x[0]), static_cast<double>(x[1]), static_cast<double>(x[2])};
            vsy_DoubleToFloat(d, f, 3);
        }
        stored = StoreCoords<float>(c, name, id, f);
    }
    if (!stored)
        return;
    // numnode is the highest id set; ids skipped below it read as zero coordinates.
    if (id > c->numnode)
        c->numnode = id;
    // A flag of 1 marks the node as having coordinates; ExtentT counts only flagged nodes.
    if (c->nodeassoc[0]) {
        vis_AssocSet(c->nodeassoc[0], id, 1);
        TakeStoreError(c, c->nodeassoc[0]);
    }
}

template <typename T>
void SetCoordsArrayT(vis_Connect* c, int n, const T* x, int ipre)
{
    static const char* const kName = "vis_ConnectSetCoordsArray";
    // Bulk storing is allowed once, before any coordinate or node count exists, and only at the
    // precision set by ipre.
    if (c->ipre != ipre) {
        Fail(c, kName, SYS_ERROR_OPERATION, "%s", "Precision mismatch");
        return;
    }
    if (c->nblocks > 0 || c->numnode > 0) {
        Fail(c, kName, SYS_ERROR_OPERATION, "%s", "Coordinates already specified");
        return;
    }
    if (n < 0) {
        Fail(c, kName, SYS_ERROR_VALUE, "n= %d", n);
        return;
    }
    if (n == 0)
        return;
    // The block shift is chosen for n nodes. Example: n 1000 gives one block of 1024 nodes; n
    // 200,000 gives shift 16 and (200,000 + 65,535) / 65,536 = 4 blocks.
    int shift = c->blockshift;
    while (shift < kMaxShift && ((n - 1) >> shift) != 0)
        ++shift;
    const int size = 1 << shift;
    const int nblocks = static_cast<int>((static_cast<std::int64_t>(n) + size - 1) / size);
    T** table = static_cast<T**>(vsy_MallocArray(nblocks, sizeof(T*)));
    int made = 0;
    while (table && made < nblocks) {
        // Only the last block can be partly filled, so it alone is zeroed; in the 200,000 example
        // it receives 3,392 nodes.
        T* block = NewBlock<T>(size, made == nblocks - 1);
        if (!block)
            break;
        table[made++] = block;
    }
    // A failure frees every block made so far and the table, leaving the object without
    // coordinates.
    if (!table || made < nblocks) {
        for (int b = 0; b < made; ++b)
            vsy_Free(table[b]);
        vsy_Free(table);
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc coords");
        return;
    }
    for (int b = 0; b < nblocks; ++b) {
        const std::int64_t first = static_cast<std::int64_t>(b) * size;
        const std::int64_t count = n - first < size ? n - first : size;
        for (std::int64_t i = 0; i < 3 * count; ++i)
            table[b][i] = x[3 * first + i];
    }
    SetBlocks(c, table);
    c->nblocks = nblocks;
    c->blockshift = shift;
    c->blocksize = size;
    c->coordcap = nblocks * size;
    c->numnode = n;
    if (c->nodeassoc[0]) {
        // Every node 1..n gets the has-coordinates flag at once.
        vis_AssocSetConst(c->nodeassoc[0], n, 1);
        TakeStoreError(c, c->nodeassoc[0]);
    }
}

template <typename T>
void CoordsT(vis_Connect* c, const char* name, int nix, const int* ix, T* x)
{
    // Nodes are range checked before any source is read, so an attached table never sees a bad
    // index from here.
    if (!CheckNodeList(c, name, nix, ix))
        return;
    if (ForwardCoords(c, nix, ix, x))
        return;
    for (int i = 0; i < nix; ++i)
        ReadNode(c, ix[i], x + 3LL * i);
}

template <typename T>
void CoordsArrayT(vis_Connect* c, T* x)
{
    // No checks: x must hold 3 * numnode values, filled in node order through the same sources as
    // NodeCoords.
    for (int node = 1; node <= c->numnode; ++node)
        NodeCoords(c, node, x + 3LL * (node - 1));
}

template <typename T>
void ExtentT(vis_Connect* c, vis_Group* group, T box[6])
{
    static const char* const kName = "vis_ConnectExtent";
    if (group) {
        int err = 0;
        // The group is checked against numnode before use; its failure code becomes ierr.
        if (vis_GroupCheck(group, c->numnode, 1, 0, &err)) {
            Fail(c, kName, err, "%s", "Group object");
            return;
        }
    }
    vis_Assoc* has = c->nodeassoc[0];
    bool first = true;
    for (int node = 1; node <= c->numnode; ++node) {
        int flag = 0;
        if (has)
            vis_AssocGet(has, node, &flag);
        // Nodes without the flag are skipped; with no node association table every node is
        // skipped. If no node is counted, box is left as it was.
        if (flag == 0 || (group && !vis_GroupBit(group, node)))
            continue;
        T x[3];
        NodeCoords(c, node, x);
        for (int k = 0; k < 3; ++k) {
            // The first counted node sets both corners; later nodes widen them.
            if (first || x[k] < box[k])
                box[k] = x[k];
            if (first || x[k] > box[k + 3])
                box[k + 3] = x[k];
        }
        first = false;
    }
}

bool CheckElement(vis_Connect* c, const char* name, int index, bool setFlag)
{
    // Index must lie within the stored elements; setFlag also records the error in ierr, which
    // query callers leave unset.
    if (index >= 1 && index <= c->numelem)
        return true;
    if (setFlag)
        c->ierr = SYS_ERROR_VALUE;
    vsy_ErrorReportf(name, SYS_ERROR_VALUE, "id= %d", index);
    return false;
}

// Integration-point starts for elements 1..numelem (kept until the element count changes).
bool BuildEIP(vis_Connect* c)
{
    // eipstart[e] is the sum of the counts of elements 1..e-1. Example: counts 2, 0, 3 give starts
    // 0, 2, 2, an end of 5 and eiptotal 5.
    if (c->eipstart && c->eipbuilt == c->numelem)
        return true;
    vsy_Free(c->eipstart);
    c->eipstart = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(c->numelem) + 2, sizeof(std::int64_t)));
    if (!c->eipstart) {
        c->eipbuilt = 0;
        Fail(c, "vis_ConnectLngEIP", SYS_ERROR_MEMORY, "%s", "Malloc eipind");
        return false;
    }
    std::int64_t sum = 0;
    c->eipstart[0] = 0;
    for (int e = 1; e <= c->numelem; ++e) {
        c->eipstart[e] = sum;
        // Elements beyond elemcap have no count slot and add 0.
        sum += e <= c->elemcap ? c->neip[e] : 0;
    }
    c->eipstart[c->numelem + 1] = sum;
    c->eiptotal = sum;
    c->eipbuilt = c->numelem;
    return true;
}

// ------------------------------------------------------------------ grid-function adapters

vis_Connect* C(void* obj)
{
    // Recovers this object from the pointer vis_ConnectGridFun registers with vis_GridFunSetObj.
    return static_cast<vis_Connect*>(obj);
}

// Each adapter forwards a grid-function call to the matching public vis_Connect function with the
// same arguments.
void GfNumber(void* o, int type, int* n) { vis_ConnectNumber(C(o), type, n); }
void GfTopology(void* o, int e, int* s, int* i, int* j, int* k) { vis_ConnectTopology(C(o), e, s, i, j, k); }
void GfElemNode(void* o, int e, int* n, int* nodes) { vis_ConnectElemNode(C(o), e, n, nodes); }
void GfMaxElemNode(void* o, int* n) { vis_ConnectMaxElemNode(C(o), n); }
void GfCoords(void* o, int n, const int* ix, float* x) { vis_ConnectCoords(C(o), n, ix, x); }
void GfNodeAssoc(void* o, int t, int n, const int* ix, int* v) { vis_ConnectNodeAssoc(C(o), t, n, ix, v); }
void GfElemAssoc(void* o, int t, int n, const int* ix, int* v) { vis_ConnectElemAssoc(C(o), t, n, ix, v); }
void GfElemNum(void* o, int t, int e, int* n) { vis_ConnectElemNum(C(o), t, e, n); }
void GfElemCon(void* o, int t, int e, int no, int* n, int* v) { vis_ConnectElemCon(C(o), t, e, no, n, v); }
void GfElemTopo(void* o, int t, int e, int no, int* s, int* i, int* j) { vis_ConnectElemTopo(C(o), t, e, no, s, i, j); }
void GfElemAdj(void* o, int t, int e, int no, int* n, int* v) { vis_ConnectElemAdj(C(o), t, e, no, n, v); }
void GfMaxNodeElem(void* o, int* n) { vis_ConnectMaxNodeElem(C(o), n); }
void GfNodeElem(void* o, int node, int* n, int* v) { vis_ConnectNodeElem(C(o), node, n, v); }
void GfExtent(void* o, vis_Group* g, float* box) { vis_ConnectExtent(C(o), g, box); }
void GfElemCnn(void* o, int t, int e, int no, int* n, int* v) { vis_ConnectElemCnn(C(o), t, e, no, n, v); }
void GfNodeAdj(void* o, int nix, const int* ix, int* n, int* v) { vis_ConnectNodeAdj(C(o), nix, ix, n, v); }
void GfCoordsdv(void* o, int n, const int* ix, double* x) { vis_ConnectCoordsdv(C(o), n, ix, x); }
void GfLngElemNode(void* o, std::int64_t* n) { vis_ConnectLngElemNode(C(o), n); }
// The error slot reports the object's error through vsy_ObjectError.
int GfError(void* o) { return vsy_ObjectError(o); }
void GfNumElemNode(void* o, int e, int* n) { vis_ConnectNumElemNode(C(o), e, n); }
void GfNumNodeElem(void* o, int node, int* n) { vis_ConnectNumNodeElem(C(o), node, n); }
void GfElemCorn(void* o, int t, int e, int no, int* n, int* v) { vis_ConnectElemCorn(C(o), t, e, no, n, v); }
void GfDimension(void* o, int* n) { vis_ConnectDimension(C(o), n); }
void GfExtentdv(void* o, vis_Group* g, double* box) { vis_ConnectExtentdv(C(o), g, box); }
void GfElemEntAssoc(void* o, int t, int et, int e, int no, int* v) { vis_ConnectElemEntAssoc(C(o), t, et, e, no, v); }
void GfNodeNode(void* o, int node, int* n, int* v) { vis_ConnectNodeNode(C(o), node, n, v); }
void GfNumEIP(void* o, int e, int* n) { vis_ConnectNumEIP(C(o), e, n); }
void GfPartName(void* o, int id, char* name) { vis_ConnectPartName(C(o), id, name); }
void GfNumPart(void* o, int* n) { vis_ConnectNumPart(C(o), n); }
void GfPartIdName(void* o, int k, int* id, char* name) { vis_ConnectPartIdName(C(o), k, id, name); }

template <typename F>
void Install(vis_GridFun* g, int slot, F* function)
{
    // Every adapter is stored under the generic function type; whoever calls a slot must cast it
    // back to that slot's own signature.
    vis_GridFunSet(g, slot, reinterpret_cast<vis_GridFunc>(function));
}

} // namespace

// ====================================================================== shared helpers

namespace vis_connect {

void Fail(vis_Connect* c, const char* name, int code, const char* format, ...)
{
    // The formatted detail is cut to 1023 characters; ierr is set before the report is issued.
    char detail[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    c->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

void TakeCHashError(vis_Connect* c, vis_CHash* store)
{
    // Only a nonzero error is copied, so an earlier error in ierr survives a store without one.
    const int err = vsy_ObjectError(store);
    if (err)
        c->ierr = err;
}

void BlockCoords(const vis_Connect* c, int node, double x[3])
{
    // Zero is the result for any node outside the blocks, including every node when no block
    // exists.
    x[0] = x[1] = x[2] = 0;
    if (node < 1 || node > c->coordcap || c->nblocks == 0)
        return;
    const int n = node - 1;
    const int b = n >> c->blockshift;
    if (b >= c->nblocks)
        return;
    const std::int64_t at = 3LL * (n - (b << c->blockshift));
    // Double blocks are read when present; float ones are widened otherwise.
    if (c->coordd) {
        const double* slot = c->coordd[b] + at;
        x[0] = slot[0], x[1] = slot[1], x[2] = slot[2];
    } else if (c->coords) {
        const float* slot = c->coords[b] + at;
        x[0] = slot[0], x[1] = slot[1], x[2] = slot[2];
    }
}

void PutBlockCoords(vis_Connect* c, int node, const double x[3])
{
    // No range checks: the caller must pass a node inside the existing blocks of the precision in
    // force.
    const int n = node - 1;
    const int b = n >> c->blockshift;
    const std::int64_t at = 3LL * (n - (b << c->blockshift));
    if (c->coordd) {
        double* slot = c->coordd[b] + at;
        slot[0] = x[0], slot[1] = x[1], slot[2] = x[2];
    } else if (c->coords) {
        float* slot = c->coords[b] + at;
        // In float storage the value is narrowed on writing.
        vsy_DoubleToFloat(x, slot, 3);
    }
}

void CompactStorage(vis_Connect* c)
{
    // Shrinks the per-element arrays to exactly numelem; a failed shrink keeps the larger arrays.
    if (c->shape && c->elemcap != c->numelem)
        ResizeTopology(c, c->numelem); // a failed shrink keeps the larger arrays
    // Earlier pages were cut when the next page began, so only the last page is cut here, and only
    // while allocated and used totals differ.
    if (c->npages > 0 && c->totalloc != c->totused)
        ResizePage(c, c->npages - 1, c->pageused[c->npages - 1]);
    for (int t = 0; t < VIS_CONNECT_NUMASSOC; ++t) {
        if (c->nodeassoc[t])
            vis_AssocFit(c->nodeassoc[t]);
        if (c->elemassoc[t])
            vis_AssocFit(c->elemassoc[t]);
    }
}

} // namespace vis_connect

// ====================================================================== creation

vis_Connect* vis_ConnectBegin()
{
    // Construct reports a failed allocation itself; on any construction error everything made is
    // freed and null is returned.
    auto* c = static_cast<vis_Connect*>(vsy_Malloc(sizeof(vis_Connect)));
    vis_Connect_Construct(c);
    if (c && c->ierr) {
        vis_Connect_Destruct(c);
        vsy_Free(c);
        return nullptr;
    }
    return c;
}

void vis_Connect_Construct(vis_Connect* c)
{
    if (!c) {
        vsy_ErrorReport("Connect", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    *c = vis_Connect{};
    c->ipre = 2;
    // No shape is -2, so the first vis_ConnectSetTopology always computes its node count.
    c->lasttopo[0] = -2;
    c->blockshift = 5;
    c->blocksize = 32;
    c->partnames = vsy_HashTableBegin();
    c->partids = vsy_IntVecBegin();
    c->partijk = vsy_HashTableBegin();
    c->partijkids = vsy_IntVecBegin();
    c->scratchlist = static_cast<int*>(vsy_MallocArray(kScratchStart, sizeof(int)));
    c->scratchlistcap = c->scratchlist ? kScratchStart : 0;
    if (!c->partnames || !c->partids || !c->partijk || !c->partijkids || !c->scratchlist) {
        Fail(c, "Connect", SYS_ERROR_MEMORY, "%s", "Creation Failure");
        return;
    }
    // Def(0, 0) creates the class association tables for nodes and elements, starting with no
    // content.
    vis_ConnectDef(c, 0, 0);
    if (c->ierr)
        Fail(c, "Connect", SYS_ERROR_MEMORY, "%s", "Creation Failure");
}

namespace {

void FreeName(void* name)
{
    vsy_Free(name);
}

void Clear(vis_Connect* c)
{
    // Part names, part tables and scratchlist survive Clear, so redefining the model with
    // vis_ConnectDef keeps the parts.
    vis_Connect_FreeKernel(c);
    FreeTopology(c);
    FreeCoords(c);
    for (int t = 0; t < VIS_CONNECT_NUMASSOC; ++t) {
        vis_AssocEnd(c->nodeassoc[t]);
        vis_AssocEnd(c->elemassoc[t]);
        vis_CHashEnd(c->edgeassoc[t]);
        vis_CHashEnd(c->faceassoc[t]);
        c->nodeassoc[t] = nullptr;
        c->elemassoc[t] = nullptr;
        c->edgeassoc[t] = nullptr;
        c->faceassoc[t] = nullptr;
    }
    vsy_Free(c->scratch1);
    vsy_Free(c->scratch2);
    c->scratch1 = nullptr;
    c->scratch2 = nullptr;
    c->scratchcap = 0;
    FreeIndexed(c);
    c->numelem = 0;
    c->numnode = 0;
    c->maxelemnode = 0;
    c->maxnodeelem = 0;
    c->elemcap = 0;
    c->declnode = 0;
    c->declelem = 0;
}

} // namespace

void vis_Connect_Destruct(vis_Connect* c)
{
    Clear(c);
    // Each stored part name is a heap string owned by the table and freed before the table ends.
    if (c->partnames)
        vsy_HashTableForEach(c->partnames, FreeName);
    if (c->partijk)
        vsy_HashTableForEach(c->partijk, FreeName);
    vsy_HashTableEnd(c->partnames);
    vsy_HashTableEnd(c->partijk);
    vsy_IntVecEnd(c->partids);
    vsy_IntVecEnd(c->partijkids);
    vsy_Free(c->scratchlist);
    c->partnames = nullptr;
    c->partijk = nullptr;
    c->partids = nullptr;
    c->partijkids = nullptr;
    c->scratchlist = nullptr;
    c->scratchlistcap = 0;
    c->npart = 0;
    c->npartijk = 0;
}

void vis_ConnectEnd(vis_Connect* c)
{
    if (!c)
        return;
    vis_Connect_Destruct(c);
    vsy_Free(c);
}

int vis_ConnectError(vis_Connect* c)
{
    return vsy_ObjectError(c);
}

void vis_ConnectDef(vis_Connect* c, int numnode, int numelem)
{
    if (numnode < 0 || numelem < 0) {
        Fail(c, "vis_ConnectDef", SYS_ERROR_VALUE, "numnode= %d, numelem= %d", numnode, numelem);
        return;
    }
    // Everything stored is dropped before the new declared counts take effect.
    Clear(c);
    c->declnode = numnode;
    c->declelem = numelem;
    // elemcap starts at the declared count, so the first topology makes its arrays at that size
    // without growing.
    c->elemcap = numelem;
    c->nodeassoc[0] = vis_AssocBegin();
    c->elemassoc[0] = vis_AssocBegin();
    if (!c->nodeassoc[0] || !c->elemassoc[0]) {
        c->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // The class tables are defined at the declared sizes.
    vis_AssocDef(c->nodeassoc[0], numnode);
    vis_AssocDef(c->elemassoc[0], numelem);
}

void vis_ConnectPre(vis_Connect* c, int ipre)
{
    if (ipre != 2 && ipre != 4) {
        Fail(c, "vis_ConnectPre", SYS_ERROR_VALUE, "ipre= %d", ipre);
        return;
    }
    // Changing precision clears all content and the declared counts, so it has to come before
    // vis_ConnectDef.
    c->ipre = ipre;
    vis_ConnectDef(c, 0, 0);
}

void vis_ConnectReserveElems(vis_Connect* c, int numelem)
{
    // Only grows, so a reservation below the current capacity does nothing.
    if (numelem <= c->elemcap)
        return;
    // Tables not made yet are made at this size by the first topology.
    if (!ResizeTopology(c, numelem))
        Fail(c, "vis_ConnectReserveElems", SYS_ERROR_MEMORY, "numelem= %d", numelem);
}

void vis_ConnectSetDimension(vis_Connect* c, int ndim)
{
    if (ndim < 0 || ndim > 3) {
        Fail(c, "vis_ConnectSetDimension", SYS_ERROR_VALUE, "ndim= %d", ndim);
        return;
    }
    // 0 leaves vis_ConnectDimension to find the dimension from the grid functions or the elements.
    c->ndim = ndim;
}

void vis_ConnectSetParami(vis_Connect* c, int type, int value)
{
    switch (type) {
    case VIS_CONNECT_REDEFINE: c->redefine = value; break;
    case VIS_CONNECT_FACEMATCH: c->facematch = value; break;
    case VIS_CONNECT_PARAM34: c->param34 = value; break;
    default: Fail(c, "vis_ConnectSetParami", SYS_ERROR_ENUM, "type= %d", type); break;
    }
}

void vis_ConnectSetObject(vis_Connect* c, int objecttype, void* object)
{
    if (objecttype != 2070) {
        // Coordinates held by a result state (2090) wait for result states in the kit.
        Fail(c, "vis_ConnectSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= %d", objecttype);
        return;
    }
    c->gridfun = static_cast<vis_GridFun*>(object);
    if (auto* number = Slot<vis_GridFunNumber>(c, VIS_GRIDFUN_NUMBER)) {
        // Entity types 1 and 4 are the node and element counts, the same codes vis_ConnectNumber
        // answers locally.
        number(SlotObject(c), 1, &c->numnode);
        number(SlotObject(c), 4, &c->numelem);
    } else {
        c->numnode = c->declnode;
        c->numelem = c->declelem;
    }
    if (!c->nodeassoc[0] && !(c->nodeassoc[0] = vis_AssocBegin())) {
        c->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // Every node of the attached table is flagged as having coordinates, so ExtentT counts them.
    vis_AssocSetConst(c->nodeassoc[0], c->numnode, 1);
    TakeStoreError(c, c->nodeassoc[0]);
}

// ====================================================================== nodes

void vis_ConnectSetCoords(vis_Connect* c, int id, const float x[3])
{
    SetCoordsT(c, "vis_ConnectSetCoords", id, x);
}

void vis_ConnectSetCoordsdv(vis_Connect* c, int id, const double x[3])
{
    SetCoordsT(c, "vis_ConnectSetCoordsdv", id, x);
}

void vis_ConnectSetCoordsArray(vis_Connect* c, int n, const float* x)
{
    SetCoordsArrayT(c, n, x, 2);
}

void vis_ConnectSetCoordsArraydv(vis_Connect* c, int n, const double* x)
{
    SetCoordsArrayT(c, n, x, 4);
}

void vis_ConnectCoords(vis_Connect* c, int nix, const int* ix, float* x)
{
    CoordsT(c, "vis_ConnectCoords", nix, ix, x);
}

void vis_ConnectCoordsdv(vis_Connect* c, int nix, const int* ix, double* x)
{
    CoordsT(c, "vis_ConnectCoordsdv", nix, ix, x);
}

void vis_ConnectCoordsArray(vis_Connect* c, float* x)
{
    CoordsArrayT(c, x);
}

void vis_ConnectCoordsArraydv(vis_Connect* c, double* x)
{
    CoordsArrayT(c, x);
}

void vis_ConnectExtent(vis_Connect* c, vis_Group* group, float box[6])
{
    if (auto* f = Slot<vis_GridFunExtent>(c, VIS_GRIDFUN_EXTENT)) {
        f(SlotObject(c), group, box);
        return;
    }
    ExtentT(c, group, box);
}

void vis_ConnectExtentdv(vis_Connect* c, vis_Group* group, double box[6])
{
    if (auto* f = Slot<vis_GridFunExtentdv>(c, VIS_GRIDFUN_EXTENTDV)) {
        f(SlotObject(c), group, box);
        return;
    }
    ExtentT(c, group, box);
}

void vis_ConnectInq(vis_Connect* c, int* numnode, int* numelem)
{
    *numnode = c->declnode > c->numnode ? c->declnode : c->numnode;
    *numelem = c->declelem > c->numelem ? c->declelem : c->numelem;
}

void vis_ConnectNumber(vis_Connect* c, int enttype, int* n)
{
    if (auto* f = Slot<vis_GridFunNumber>(c, VIS_GRIDFUN_NUMBER)) {
        f(SlotObject(c), enttype, n);
        return;
    }
    *n = enttype == 1 ? c->numnode : enttype == 4 ? c->numelem : 0;
}

void vis_ConnectDimension(vis_Connect* c, int* ndim)
{
    // An explicit dimension wins over everything else.
    if (c->ndim != 0) {
        *ndim = c->ndim;
        return;
    }
    if (auto* f = Slot<vis_GridFunDimension>(c, VIS_GRIDFUN_DIMENSION)) {
        f(SlotObject(c), ndim);
        return;
    }
    *ndim = 3;
    // The first element whose class is 1, 2 or 4 decides, using its shape; other classes are
    // passed over, and without any such element the dimension stays 3.
    vis_Assoc* cls = c->elemassoc[0];
    for (int e = 1; e <= c->numelem; ++e) {
        const int shape = ShapeAt(c, e);
        int v = 0;
        if (cls)
            vis_AssocGet(cls, e, &v);
        if (v == 1) {
            *ndim = shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_QUAD ? 2 : 3;
            return;
        }
        if (v == 2 || v == 4) {
            *ndim = (v == 2 && shape == VIS_SHAPE_LINE) || (v == 4 && shape == VIS_SHAPE_POINT) ? 2 : 3;
            return;
        }
    }
}

// ====================================================================== elements

void vis_ConnectSetTopology(vis_Connect* c, int index, int shape, int maxi, int maxj, int maxk)
{
    static const char* const kName = "vis_ConnectSetTopology";
    if (index < 1 || index > IndexLimit(c->declelem, c->numelem)) {
        Fail(c, kName, SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    if (shape < -1 || shape > 9) {
        Fail(c, kName, SYS_ERROR_ENUM, "shape= %d", shape);
        return;
    }
    // A blank carries no orders and no nodes.
    if (shape == -1)
        maxi = maxj = maxk = 0;
    int count = 0;
    if (shape >= 0) {
        // Models are mostly runs of one element type: count each topology once.
        int* last = c->lasttopo;
        // Only a topology differing from the previous call's calls vis_ShapeNumNode; a run of
        // identical elements reuses lastcount.
        if (last[0] != shape || last[1] != maxi || last[2] != maxj || last[3] != maxk) {
            vis_ShapeNumNode(shape, maxi, maxj, maxk, &c->lastcount);
            last[0] = shape, last[1] = maxi, last[2] = maxj, last[3] = maxk;
        }
        count = c->lastcount;
    }
    // Polygons and polyhedra (8 and 9) have their own node limit.
    const int limit = shape == 8 || shape == 9 ? VIS_CONNECT_MAXPOLYNODES : VIS_CONNECT_MAXNODES;
    if (!ValidOrders(shape, maxi, maxj, maxk) || count > limit) {
        Fail(c, kName, SYS_ERROR_VALUE, "maxi= %d, maxj= %d, maxk= %d", maxi, maxj, maxk);
        return;
    }
    const bool poly = shape == 8 || shape == 9;

    if (index <= c->numelem && !c->shape) {
        // Elements that an attached grid-function table defines.
        Fail(c, kName, SYS_ERROR_OPERATION, "Topology redefined, id= %d", index);
        return;
    }
    if (index <= c->numelem) {
        // An element defined before: a blank takes any topology, others only the same one
        // unless redefinition is allowed.
        const int old = c->shape[index];
        // Identical topology: nothing changes, not even the kernel.
        const bool same = old == shape && MaxiAt(c, index) == maxi && MaxjAt(c, index) == maxj &&
                          MaxkAt(c, index) == maxk;
        if (same)
            return;
        if (old != -1 && !c->redefine) {
            Fail(c, kName, SYS_ERROR_OPERATION, "Topology redefined, id= %d", index);
            return;
        }
        // Every allocation and the room in the page come before any stored value changes, so a
        // failure leaves the element as it was.
        if (((maxi != 0 || poly) && !EnsureOrderArray(c, &c->maxi, "Malloc elemmaxi")) ||
            ((maxj != 0 || poly) && !EnsureOrderArray(c, &c->maxj, "Malloc elemmaxj")) ||
            ((maxk != 0 || poly) && !EnsureMaxk(c)) || !GrowScratch(c, count) || !ResizeInPage(c, index, count))
            return;
        vis_Connect_FreeKernel(c);
        StoreTopology(c, index, shape, maxi, maxj, maxk, count);
        if (count > c->maxelemnode)
            c->maxelemnode = count;
        // Only a former blank receives its class; a redefined element keeps the class it had.
        if (old == -1)
            SetElemClass(c, index, shape);
        return;
    }

    // A new element, after blank elements filling any gap.
    if ((!c->shape || !c->offset || !c->nnode) && !FirstTopology(c))
        return;
    // Beyond capacity, the per-element arrays grow by the growth rule.
    if (index > c->elemcap && !ReallocTopology(c, index))
        return;
    if (((maxi != 0 || poly) && !EnsureOrderArray(c, &c->maxi, "Malloc elemmaxi")) ||
        ((maxj != 0 || poly) && !EnsureOrderArray(c, &c->maxj, "Malloc elemmaxj")) ||
        ((maxk != 0 || poly) && !EnsureMaxk(c)) || !GrowScratch(c, count) ||
        !ReservePages(c, ((index - 1) >> kPageShift) + 1))
        return;
    // Room for the new element's list before anything changes.
    const int p = (index - 1) >> kPageShift;
    // Blank gap elements add no entries, so an existing page lacking room for this element fails
    // here before any blank is appended.
    if (p < c->npages && ((index - 1) & kPageMask) != 0 &&
        !ReserveInPage(c, p, static_cast<std::int64_t>(c->pageused[p]) + count))
        return;
    // Each gap element becomes a blank with no nodes; numelem advances one by one so that every
    // step appends just past the last element.
    for (int e = c->numelem + 1; e < index; ++e) {
        AppendToPage(c, e, 0); // blank elements need no storage
        StoreTopology(c, e, -1, 0, 0, 0, 0);
        c->numelem = e;
        SetElemClass(c, e, -1);
    }
    if (!AppendToPage(c, index, count))
        return;
    StoreTopology(c, index, shape, maxi, maxj, maxk, count);
    c->numelem = index;
    if (count > c->maxelemnode)
        c->maxelemnode = count;
    // Derived kernel data is released after each new element.
    vis_Connect_FreeKernel(c);
    SetElemClass(c, index, shape);
}

void vis_ConnectTopology(vis_Connect* c, int index, int* shape, int* maxi, int* maxj, int* maxk)
{
    if (auto* f = Slot<vis_GridFunTopology>(c, VIS_GRIDFUN_TOPOLOGY)) {
        f(SlotObject(c), index, shape, maxi, maxj, maxk);
        return;
    }
    if (!CheckElement(c, "vis_ConnectTopology", index, false))
        return;
    *shape = ShapeAt(c, index);
    *maxi = MaxiAt(c, index);
    *maxj = MaxjAt(c, index);
    *maxk = MaxkAt(c, index);
}

void vis_ConnectSetElemNode(vis_Connect* c, int index, const int* nodes)
{
    // Unlike the queries, a bad index here also records ierr.
    if (!CheckElement(c, "vis_ConnectSetElemNode", index, true))
        return;
    const int shape = ShapeAt(c, index);
    const int count = CountAt(c, index);
    // A blank element takes no nodes; the call is ignored.
    if (shape == -1)
        return;
    int* list = NodesAt(c, index);
    // The list is null for an element whose page holds no storage; nodes must hold the element's
    // node count.
    if (list)
        vsy_IntCopy(nodes, list, count);
    vis_Connect_FreeKernel(c);
    // Polygons and polyhedra get their node lists passed on to vis_Connect_Poly after storing.
    if (shape == 8 || shape == 9)
        vis_Connect_Poly(c, index, shape, count, nodes);
}

void vis_ConnectElemNode(vis_Connect* c, int index, int* n, int* nodes)
{
    if (auto* f = Slot<vis_GridFunElemNode>(c, VIS_GRIDFUN_ELEMNODE)) {
        f(SlotObject(c), index, n, nodes);
        return;
    }
    if (!CheckElement(c, "vis_ConnectElemNode", index, false))
        return;
    *n = CountAt(c, index);
    // nodes must have room for the element's count, at most vis_ConnectMaxElemNode.
    if (const int* list = NodesAt(c, index))
        vsy_IntCopy(list, nodes, *n);
}

void vis_ConnectElemNodePtr(vis_Connect* c, int index, int* n, int** nodes)
{
    // Lists held by an attached table have no pointer here: 0 and null are returned.
    if (Slot<vis_GridFunElemNode>(c, VIS_GRIDFUN_ELEMNODE)) {
        *n = 0;
        *nodes = nullptr;
        return;
    }
    if (!CheckElement(c, "vis_ConnectElemNodePtr", index, false))
        return;
    *n = CountAt(c, index);
    *nodes = NodesAt(c, index);
}

void vis_ConnectIndElemNodeLng(vis_Connect* c, int index, std::int64_t* position)
{
    if (auto* f = Slot<vis_GridFunElemNodeStart>(c, VIS_GRIDFUN_ELEMNODESTART)) {
        f(SlotObject(c), index, position);
        return;
    }
    if (!CheckElement(c, "vis_ConnectIndElemNode", index, false))
        return;
    // Global position = start of the page + offset inside it; 0 without any lists. Example: a page
    // starting at 4000 with the element at offset 12 gives 4012.
    const int p = (index - 1) >> kPageShift;
    *position = c->offset && p < c->npages ? c->pagestart[p] + c->offset[index] : 0;
}

void vis_ConnectIndElemNode(vis_Connect* c, int index, int* position)
{
    std::int64_t at = 0;
    // The int form narrows the 64-bit position.
    vis_ConnectIndElemNodeLng(c, index, &at);
    *position = static_cast<int>(at);
}

void vis_ConnectNumElemNode(vis_Connect* c, int index, int* n)
{
    if (auto* f = Slot<vis_GridFunNumElemNode>(c, VIS_GRIDFUN_NUMELEMNODE)) {
        f(SlotObject(c), index, n);
        return;
    }
    if (!CheckElement(c, "vis_ConnectNumElemNode", index, false))
        return;
    *n = CountAt(c, index);
}

void vis_ConnectNumElemNodeArray(vis_Connect* c, int* n)
{
    auto* f = Slot<vis_GridFunNumElemNode>(c, VIS_GRIDFUN_NUMELEMNODE);
    // n must hold numelem counts.
    for (int e = 1; e <= c->numelem; ++e) {
        if (f)
            f(SlotObject(c), e, &n[e - 1]);
        else
            n[e - 1] = CountAt(c, e);
    }
}

void vis_ConnectElemNodeArray(vis_Connect* c, int* nodes)
{
    auto* f = Slot<vis_GridFunElemNode>(c, VIS_GRIDFUN_ELEMNODE);
    std::int64_t at = 0;
    // Lists are packed in element order, the same layout that the positions from
    // vis_ConnectIndElemNodeLng index; nodes must hold vis_ConnectLngElemNode entries.
    for (int e = 1; e <= c->numelem; ++e) {
        int n = 0;
        if (f) {
            f(SlotObject(c), e, &n, nodes + at);
        } else {
            n = CountAt(c, e);
            if (const int* list = NodesAt(c, e))
                vsy_IntCopy(list, nodes + at, n);
        }
        at += n;
    }
}

void vis_ConnectLngElemNode(vis_Connect* c, std::int64_t* length)
{
    if (auto* f = Slot<vis_GridFunLngElemNode>(c, VIS_GRIDFUN_LNGELEMNODE)) {
        f(SlotObject(c), length);
        return;
    }
    *length = c->totused;
}

void vis_ConnectMaxElemNode(vis_Connect* c, int* n)
{
    if (auto* f = Slot<vis_GridFunMaxElemNodeQuery>(c, VIS_GRIDFUN_MAXELEMNODE)) {
        f(SlotObject(c), n);
        return;
    }
    *n = c->maxelemnode;
}

void vis_ConnectShapeArray(vis_Connect* c, int* shapes)
{
    auto* f = Slot<vis_GridFunTopology>(c, VIS_GRIDFUN_TOPOLOGY);
    for (int e = 1; e <= c->numelem; ++e) {
        if (f) {
            int i = 0, j = 0, k = 0;
            // Only the shape is kept; the orders are discarded.
            f(SlotObject(c), e, &shapes[e - 1], &i, &j, &k);
        } else {
            shapes[e - 1] = ShapeAt(c, e);
        }
    }
}

void vis_ConnectMIJKArray(vis_Connect* c, int* mijk)
{
    auto* f = Slot<vis_GridFunTopology>(c, VIS_GRIDFUN_TOPOLOGY);
    for (int e = 1; e <= c->numelem; ++e) {
        int* out = mijk + 3LL * (e - 1);
        if (f) {
            int shape = 0;
            // Only the three orders are kept, three ints per element.
            f(SlotObject(c), e, &shape, &out[0], &out[1], &out[2]);
        } else {
            out[0] = MaxiAt(c, e);
            out[1] = MaxjAt(c, e);
            out[2] = MaxkAt(c, e);
        }
    }
}

namespace {

void MallocScaled(vis_Connect* c, const char* name, int n, int a, int b, void** buffer)
{
    long long size = 0;
    *buffer = nullptr;
    // Size = a * b * n bytes; the product a * b of two ints always fits in long long, and its
    // multiplication by n is overflow checked. Example: a 4, b 3, n 27 gives 324 bytes.
    if (n < 0 || a < 0 || b < 0 || __builtin_mul_overflow(static_cast<long long>(a) * b, static_cast<long long>(n), &size)) {
        Fail(c, name, SYS_ERROR_VALUE, "n= %d, a= %d, b= %d", n, a, b);
        return;
    }
    *buffer = vsy_Malloc(static_cast<std::size_t>(size));
    if (!*buffer)
        Fail(c, name, SYS_ERROR_MEMORY, "%s", "Malloc buffer");
}

} // namespace

void vis_ConnectMallocElemNode(vis_Connect* c, int a, int b, void** buffer)
{
    int n = 0;
    vis_ConnectMaxElemNode(c, &n);
    MallocScaled(c, "vis_ConnectMallocElemNode", n, a, b, buffer);
}

void vis_ConnectMallocNodeElem(vis_Connect* c, int a, int b, void** buffer)
{
    int n = 0;
    // Without an attached slot, maxnodeelem is used as last set.
    if (auto* f = Slot<vis_GridFunMaxNodeElem>(c, VIS_GRIDFUN_MAXNODEELEM))
        f(SlotObject(c), &n);
    else
        n = c->maxnodeelem;
    MallocScaled(c, "vis_ConnectMallocNodeElem", n, a, b, buffer);
}

void vis_ConnectFree(vis_Connect*, void* buffer)
{
    vsy_Free(buffer);
}

// ====================================================================== integration points

void vis_ConnectSetNumEIP(vis_Connect* c, int index, int n)
{
    static const char* const kName = "vis_ConnectSetNumEIP";
    // Counts can be set only for elements stored here, not those of an attached table.
    if (index <= 0 || index > c->numelem || !c->shape) {
        Fail(c, kName, SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    if (n < 0) {
        Fail(c, kName, SYS_ERROR_VALUE, "numeip= %d", n);
        return;
    }
    // The count array is made zeroed at elemcap + 1 on first use, then kept sized by
    // ResizeTopology.
    if (!c->neip && !NewZeroed(&c->neip, static_cast<std::int64_t>(c->elemcap) + 1)) {
        Fail(c, kName, SYS_ERROR_MEMORY, "%s", "Malloc eipsize");
        return;
    }
    c->neip[index] = n;
}

void vis_ConnectNumEIP(vis_Connect* c, int index, int* n)
{
    if (auto* f = Slot<vis_GridFunNumEIP>(c, VIS_GRIDFUN_NUMEIP)) {
        f(SlotObject(c), index, n);
        return;
    }
    if (!CheckElement(c, "vis_ConnectNumEIP", index, false))
        return;
    *n = c->neip && index <= c->elemcap ? c->neip[index] : 0;
}

void vis_ConnectLngEIP(vis_Connect* c, std::int64_t* total)
{
    // The total slot shares the signature of the node-list length slot.
    if (auto* f = Slot<vis_GridFunLngElemNode>(c, VIS_GRIDFUN_LNGEIP)) {
        f(SlotObject(c), total);
        return;
    }
    *total = 0;
    if (!c->neip || !BuildEIP(c))
        return;
    *total = c->eiptotal;
}

void vis_ConnectIndEIPLng(vis_Connect* c, int index, std::int64_t* position)
{
    if (auto* f = Slot<vis_GridFunElemNodeStart>(c, VIS_GRIDFUN_EIPSTART)) {
        f(SlotObject(c), index, position);
        return;
    }
    *position = 0;
    if (!c->neip)
        return;
    // Without any counts every start is 0; otherwise the cached starts are rebuilt when needed.
    if (!CheckElement(c, "vis_ConnectIndEIPLng", index, false) || !BuildEIP(c))
        return;
    *position = c->eipstart[index];
}

// ====================================================================== grid functions

void vis_ConnectGridFun(vis_Connect* c, vis_GridFun* g)
{
    // Registers this object and installs every adapter, so other code can query the model through
    // the table.
    vis_GridFunSetObj(g, c);
    Install(g, VIS_GRIDFUN_NUMBER, GfNumber);
    Install(g, VIS_GRIDFUN_TOPOLOGY, GfTopology);
    Install(g, VIS_GRIDFUN_ELEMNODE, GfElemNode);
    Install(g, VIS_GRIDFUN_MAXELEMNODE, GfMaxElemNode);
    Install(g, VIS_GRIDFUN_COORDS, GfCoords);
    Install(g, VIS_GRIDFUN_NODEASSOC, GfNodeAssoc);
    Install(g, VIS_GRIDFUN_ELEMASSOC, GfElemAssoc);
    Install(g, VIS_GRIDFUN_ELEMNUM, GfElemNum);
    Install(g, VIS_GRIDFUN_ELEMCON, GfElemCon);
    Install(g, VIS_GRIDFUN_ELEMTOPO, GfElemTopo);
    Install(g, VIS_GRIDFUN_ELEMADJ, GfElemAdj);
    Install(g, VIS_GRIDFUN_MAXNODEELEM, GfMaxNodeElem);
    Install(g, VIS_GRIDFUN_NODEELEM, GfNodeElem);
    Install(g, VIS_GRIDFUN_EXTENT, GfExtent);
    Install(g, VIS_GRIDFUN_ELEMCNN, GfElemCnn);
    Install(g, VIS_GRIDFUN_NODEADJ, GfNodeAdj);
    Install(g, VIS_GRIDFUN_COORDSDV, GfCoordsdv);
    Install(g, VIS_GRIDFUN_LNGELEMNODE, GfLngElemNode);
    Install(g, VIS_GRIDFUN_ERROR, GfError);
    Install(g, VIS_GRIDFUN_NUMELEMNODE, GfNumElemNode);
    Install(g, VIS_GRIDFUN_NUMNODEELEM, GfNumNodeElem);
    Install(g, VIS_GRIDFUN_ELEMCORN, GfElemCorn);
    Install(g, VIS_GRIDFUN_DIMENSION, GfDimension);
    Install(g, VIS_GRIDFUN_EXTENTDV, GfExtentdv);
    Install(g, VIS_GRIDFUN_ELEMENTASSOC, GfElemEntAssoc);
    Install(g, VIS_GRIDFUN_NODENODE, GfNodeNode);
    Install(g, VIS_GRIDFUN_NUMEIP, GfNumEIP);
    Install(g, VIS_GRIDFUN_PARTNAME, GfPartName);
    Install(g, VIS_GRIDFUN_NUMPART, GfNumPart);
    Install(g, VIS_GRIDFUN_PARTIDNAME, GfPartIdName);
}
