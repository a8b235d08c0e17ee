#pragma once
// Shared inside the connectivity's sources (vis_Connect*.cpp) only.
#include <climits>
#include <cstdint>

#include "kit/system/vsy_Error.h"
#include "kit/model/connect/vis_Assoc.h"
#include "kit/model/connect/vis_Connect.h"

namespace vis_connect {

constexpr int kPageShift = VIS_CONNECT_PAGESHIFT;
constexpr int kPageMask = (1 << kPageShift) - 1;

// The slot's function when a grid-function table is attached and fills it, else null.
template <typename F>
F* Slot(const vis_Connect* c, int slot)
{
    return c->gridfun ? reinterpret_cast<F*>(c->gridfun->funcs[slot]) : nullptr;
}

inline void* SlotObject(const vis_Connect* c)
{
    return c->gridfun->obj;
}

// Per-element values; a missing array (or an index past the arrays) reads 0.
inline bool HasSlot(const vis_Connect* c, int e)
{
    return e >= 1 && e <= c->elemcap;
}
inline int ShapeAt(const vis_Connect* c, int e)
{
    return c->shape && HasSlot(c, e) ? c->shape[e] : 0;
}
inline int MaxiAt(const vis_Connect* c, int e)
{
    return c->maxi && HasSlot(c, e) ? c->maxi[e] : 0;
}
inline int MaxjAt(const vis_Connect* c, int e)
{
    return c->maxj && HasSlot(c, e) ? c->maxj[e] : 0;
}
inline int MaxkAt(const vis_Connect* c, int e)
{
    return c->maxk && HasSlot(c, e) ? c->maxk[e] : 0;
}
inline int CountAt(const vis_Connect* c, int e)
{
    return c->nnode && HasSlot(c, e) ? c->nnode[e] : 0;
}
// The element's node list in its page (null when it has no nodes).
inline int* NodesAt(const vis_Connect* c, int e)
{
    if (CountAt(c, e) <= 0)
        return nullptr;
    const int p = (e - 1) >> kPageShift;
    return p < c->npages && c->pages[p] ? c->pages[p] + c->offset[e] : nullptr;
}

// Sets the flag and reports (setting operations).
void Fail(vis_Connect* c, const char* name, int code, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

// Moves an association store's error into the connectivity's flag.
// (Inline: every association set and every new element passes here.)
inline void TakeStoreError(vis_Connect* c, vis_Assoc* store)
{
    if (store && store->ierr != 0) {
        c->ierr = store->ierr;
        store->ierr = 0; // read and cleared, as vis_AssocError does
    }
}
void TakeCHashError(vis_Connect* c, vis_CHash* store);

// The largest index a new node (element) may take: VIS_CONNECT_MAXGAP beyond the larger of the
// declared and the defined number.
inline int IndexLimit(int declared, int defined)
{
    const std::int64_t limit = static_cast<std::int64_t>(declared > defined ? declared : defined) + VIS_CONNECT_MAXGAP;
    return limit > INT_MAX - 1 ? INT_MAX - 1 : static_cast<int>(limit);
}

// Reads one node's coordinates from the blocks (zeros past them).
void BlockCoords(const vis_Connect* c, int node, double x[3]);
// Overwrites one node's coordinates in the blocks; the node lies within the capacity and
// its block exists.
void PutBlockCoords(vis_Connect* c, int node, const double x[3]);

// Frees the id lookups and the stored normals and tangents (everything keyed by index).
void FreeIndexed(vis_Connect* c);
void FreeVecStores(vis_Connect* c);

// Shrinks the per-element arrays to the elements defined, the last node-list page to its
// used length and every node and element association store to its highest set entity.
void CompactStorage(vis_Connect* c);

} // namespace vis_connect
