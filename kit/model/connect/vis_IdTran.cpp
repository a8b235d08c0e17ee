/*
 * Maps entry indices 1..nument to integer ids and, optionally, to a face or edge number per entry,
 * and also finds which entry holds a given id. Ids stay in a compact form while they allow it: one
 * constant id, or consecutive ids from base. Otherwise they sit in an explicit array, whose
 * ascending or unordered label Rederive settles before any ordering or lookup work. Sort prepares
 * a sorted copy for unordered ids, and MakeLookup builds an id-to-index map from pages of 65536
 * ids or, when the ids are too sparse, from a hash table; both are built lazily. SetId and
 * AddRange keep the form, the arrays, the ordering flag and a built lookup consistent as ids
 * change, and the equivalence-class calls reuse the ids as downward links between entries.
 */
#include "kit/model/connect/vis_IdTran.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"
#include "kit/system/vsy_Text.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/objects/vis_UProp.h"

namespace {

// Non-negative ids are paged by their high bits: page id >> 16, slot id & kPageMask. A page is an
// int array of entry indices, where 0 means no entry holds that id.
constexpr int kPageShift = 16;
constexpr int kPageSize = 1 << kPageShift;
constexpr int kPageMask = kPageSize - 1;
// Page numbers of non-negative ids lie below 32768.
constexpr int kMaxPages = 32768;
// Successive sizes of the page table. Growing picks the first size above the page needed, so page
// 300 gives a table of 4096 slots.
constexpr int kTableSizes[] = {16, 256, 4096, 65536};
// Names are read back into a caller buffer of this many characters plus the terminator.
constexpr int kNameLength = 80;

// In this file the ids array exists exactly while the form is explicit: each path to a compact
// form frees it, and each path into an explicit form allocates it.
bool IsExplicit(const vis_IdTran* t)
{
    return t->form == VIS_IDTRAN_ASCENDING || t->form == VIS_IDTRAN_UNORDERED;
}

// The id of entry index (1 or more).
int IdAt(const vis_IdTran* t, int index)
{
    // Entries past last read 0 in every form. In the constant form every set entry reads base; in
    // the consecutive form entry i reads base + i - 1, so base 100 gives 102 at entry 3.
    if (index > t->last)
        return 0;
    switch (t->form) {
    case VIS_IDTRAN_CONSTANT:
        return t->base;
    case VIS_IDTRAN_CONSECUTIVE:
        // The form only holds while base + last - 1 is an int.
        return static_cast<int>(static_cast<std::int64_t>(t->base) + index - 1);
    default:
        // Explicit ids: slots beyond the array's capacity read 0, as unset.
        return t->ids && index <= t->capacity ? t->ids[index] : 0;
    }
}

int EntAt(const vis_IdTran* t, int index)
{
    // Entity numbers live in a parallel array that shares the capacity of ids; without that array
    // every entry reads 0.
    return t->ents && index >= 1 && index <= t->capacity ? t->ents[index] : 0;
}

void Report(vis_IdTran* t, const char* name, int code, const char* detail)
{
    // Records the code in ierr as well as reporting it, unlike the plain index checks further
    // down, which only report.
    t->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// ------------------------------------------------------------------ releasing

void ReleaseSorted(vis_IdTran* t)
{
    // The sorted copy and its permutation are freed together, because Sort builds them together.
    vsy_Free(t->sortids);
    vsy_Free(t->sortperm);
    t->sortids = nullptr;
    t->sortperm = nullptr;
}

void ReleasePages(vis_IdTran* t)
{
    if (t->pages) {
        for (int p = 0; p < t->npages; ++p)
            vsy_Free(t->pages[p]);
        vsy_Free(t->pages);
    }
    t->pages = nullptr;
    t->npages = 0;
    // A growstep of -1 makes the next EnterPage start its table at the first size, 16 slots.
    t->growstep = -1;
    t->pagesused = 0;
}

void ReleaseLookup(vis_IdTran* t)
{
    ReleasePages(t);
    // Clearing lookup makes the next index query rebuild the map through MakeLookup.
    vsy_IntHashEnd(t->hash);
    t->hash = nullptr;
    t->hashzero = 0;
    t->lookup = 0;
}

void ReleaseIdArray(vis_IdTran* t)
{
    vsy_Free(t->ids);
    t->ids = nullptr;
    // The capacity is shared with the entity array, so it survives while that array does.
    if (!t->ents)
        t->capacity = 0;
}

void ReleaseArrays(vis_IdTran* t)
{
    vsy_Free(t->ids);
    vsy_Free(t->ents);
    t->ids = nullptr;
    t->ents = nullptr;
    t->capacity = 0;
}

// ------------------------------------------------------------------ arrays

int* NewZeroedInts(int capacity)
{
    // Arrays are indexed from 1, so capacity + 1 slots are allocated and slot 0 stays unused.
    int* a = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(capacity) + 1, sizeof(int)));
    if (a)
        std::memset(a, 0, (static_cast<std::size_t>(capacity) + 1) * sizeof(int));
    return a;
}

// Grows one array from the common capacity so that index fits (the growth rule of index
// arrays), the new slots zeroed; the new capacity through grown.
bool GrowOne(int** array, int capacity, int index, int* grown)
{
    int cap = capacity;
    int error = 0;
    // vsy_GrowInts picks the new capacity from index. Only the slots past the old capacity are
    // zeroed here, so unset entries keep reading 0.
    vsy_GrowInts(index, &cap, array, &error);
    if (error)
        return false;
    if (cap > capacity)
        std::memset(*array + capacity + 1, 0, static_cast<std::size_t>(cap - capacity) * sizeof(int));
    *grown = cap;
    return true;
}

// Both existing arrays hold index afterwards. Both grow by the same rule from the same
// capacity, so a failure of the second leaves the first merely roomier than recorded.
bool GrowArrays(vis_IdTran* t, int index)
{
    if (index <= t->capacity)
        return true;
    int cap = t->capacity;
    // Both calls start from t->capacity and so arrive at the same cap. If the ids array fails,
    // nothing has changed yet.
    if (t->ids && !GrowOne(&t->ids, t->capacity, index, &cap))
        return false;
    if (t->ents && !GrowOne(&t->ents, t->capacity, index, &cap))
        return false;
    // The recorded capacity is raised only after both arrays have grown.
    t->capacity = cap;
    return true;
}

// Both existing arrays hold exactly n entries. On failure the capacity stays one that
// both arrays hold.
bool ResizeArrays(vis_IdTran* t, int n)
{
    // Each existing array is reallocated to n + 1 slots. On growth, the slots beyond the old
    // capacity are zeroed.
    for (int** a : {&t->ids, &t->ents}) {
        if (!*a)
            continue;
        int* r = static_cast<int*>(vsy_ReallocArray(*a, static_cast<std::int64_t>(n) + 1, sizeof(int)));
        // If a growing reallocation fails, neither array has shrunk, so the old capacity still
        // fits both.
        if (!r) {
            if (n < t->capacity && a != &t->ids && t->ids)
                t->capacity = n; // the id array shrank already
            return false;
        }
        if (n > t->capacity)
            std::memset(r + t->capacity + 1, 0, static_cast<std::size_t>(n - t->capacity) * sizeof(int));
        *a = r;
    }
    t->capacity = n;
    return true;
}

// ------------------------------------------------------------------ the lookup

// Pages the lookup may hold for nument entries before sparse ids move to the hash table:
// at most 16 bytes per entry, plus one page.
int PagesAllowed(int nument)
{
    // Example: 100000 entries allow 1 + 100000 / 16384 = 7 pages, each 65536 ints (256 KiB), which
    // is 16 bytes per entry.
    return 1 + nument / (kPageSize / 4);
}

// Stores index under a non-negative id, growing the page table and allocating the id's page on
// demand. It returns false without memory, leaving earlier pages and the table in place. A
// repeated id keeps the latest index.
bool EnterPage(vis_IdTran* t, int id, int index)
{
    const int page = id >> kPageShift;
    if (page >= t->npages) {
        int step = t->growstep + 1;
        // The search starts above the current size, so the table never shrinks. The largest size,
        // 65536, lies above the highest page, 32767.
        while (kTableSizes[step] <= page)
            ++step;
        const int size = kTableSizes[step];
        auto** table = static_cast<int**>(vsy_ReallocArray(t->pages, size, sizeof(int*)));
        if (!table)
            return false;
        for (int p = t->npages; p < size; ++p)
            table[p] = nullptr;
        t->pages = table;
        t->npages = size;
        t->growstep = step;
    }
    if (!t->pages[page]) {
        int* p = static_cast<int*>(vsy_MallocArray(kPageSize, sizeof(int)));
        if (!p)
            return false;
        std::memset(p, 0, kPageSize * sizeof(int));
        t->pages[page] = p;
        // pagesused counts allocated pages for the PagesAllowed check in EnterLookup.
        ++t->pagesused;
    }
    t->pages[page][id & kPageMask] = index;
    return true;
}

// Makes an empty hash lookup sized for n entries. False without memory (the table reports).
bool NewHash(vis_IdTran* t, int n)
{
    t->hash = vsy_IntHashBegin();
    if (!t->hash)
        return false;
    // The table is sized for n entries. A definition error counts as lack of memory and frees the
    // table.
    vsy_IntHashDef(t->hash, n);
    if (t->hash->ierr) {
        vsy_IntHashEnd(t->hash);
        t->hash = nullptr;
        return false;
    }
    return true;
}

// False when the table could not take the id (it reported why).
bool EnterHash(vis_IdTran* t, int id, int index)
{
    // Id 0 is held apart in hashzero, and LookupIndex reads it from there rather than from the
    // table.
    if (id == 0) {
        t->hashzero = index;
        return true;
    }
    vsy_IntHashInsert(t->hash, id, index);
    if (t->hash->ierr == 0)
        return true;
    // A table that cannot grow keeps working over its fill: only a lost id is a failure.
    t->hash->ierr = 0;
    int found = 0;
    vsy_IntHashLookup(t->hash, id, &found);
    // Success only if a lookup of the id now returns this very index.
    return found == index;
}

// Moves the paged lookup into a hash table, keeping every mapping. False (pages kept)
// without memory.
bool PagesToHash(vis_IdTran* t)
{
    // Sized for all entries, since the hash will take every later id too.
    if (!NewHash(t, t->nument))
        return false;
    for (int p = 0; p < t->npages; ++p) {
        const int* page = t->pages[p];
        if (!page)
            continue;
        for (int s = 0; s < kPageSize; ++s) {
            // Rebuilds each id from its page and slot: page 2, slot 5 is id (2 << 16) | 5 =
            // 131077.
            if (page[s] && !EnterHash(t, (p << kPageShift) | s, page[s])) {
                vsy_IntHashEnd(t->hash);
                t->hash = nullptr;
                t->hashzero = 0;
                return false;
            }
        }
    }
    // Pages are freed only once the hash holds every mapping.
    ReleasePages(t);
    return true;
}

// Keeps a built lookup current after entry index received id. Without memory the lookup
// is dropped; the next query builds it again from the ids.
void EnterLookup(vis_IdTran* t, int id, int index)
{
    if (t->hash) {
        if (!EnterHash(t, id, index))
            ReleaseLookup(t);
        return;
    }
    const int page = id >> kPageShift;
    const bool newPage = page >= t->npages || !t->pages[page];
    // A new page beyond the allowance first moves everything to the hash. If that conversion
    // fails, the id is still paged, over the allowance.
    if (newPage && t->pagesused + 1 > PagesAllowed(t->nument) && PagesToHash(t)) {
        if (!EnterHash(t, id, index))
            ReleaseLookup(t);
        return;
    }
    if (!EnterPage(t, id, index))
        ReleaseLookup(t);
}

int LookupIndex(const vis_IdTran* t, int id)
{
    // With a built lookup the answer is the stored index, or 0 for an id that no entry holds.
    if (t->lookup) {
        if (t->hash) {
            if (id == 0)
                return t->hashzero;
            int index = 0;
            vsy_IntHashLookup(t->hash, id, &index);
            return index;
        }
        const int page = id >> kPageShift;
        return page < t->npages && t->pages[page] ? t->pages[page][id & kPageMask] : 0;
    }
    // Callers here reach this branch only for compact forms, since MakeLookup builds a lookup for
    // every explicit one. Constant ids map to entry 1; consecutive ids map by offset, so base 100,
    // last 5 and id 103 give offset 3, entry 4.
    if (t->last < 1)
        return 0;
    if (t->form == VIS_IDTRAN_CONSTANT)
        return id == t->base ? 1 : 0;
    const std::int64_t offset = static_cast<std::int64_t>(id) - t->base;
    return offset >= 0 && offset < t->last ? static_cast<int>(offset) + 1 : 0;
}

// ------------------------------------------------------------------ forms and ordering

// Decides between the explicit forms, or returns to a compact one, from the ids.
void Rederive(vis_IdTran* t)
{
    // Scans the ids up to nument, where entries past last read 0, and keeps the narrowest form.
    // All equal is constant; a +1 step at entries 1-2 that holds throughout is consecutive; never
    // falling is ascending; any fall is unordered.
    if (!IsExplicit(t))
        return;
    const int n = t->nument;
    const int first = n >= 1 ? IdAt(t, 1) : 0;
    int state = VIS_IDTRAN_CONSTANT;
    for (int i = 2; i <= n; ++i) {
        const int prev = IdAt(t, i - 1);
        const int cur = IdAt(t, i);
        if (cur < prev) {
            state = VIS_IDTRAN_UNORDERED;
            break;
        }
        if (state == VIS_IDTRAN_CONSTANT) {
            if (cur == prev)
                continue;
            // Consecutive only when the very first step is +1: ids 5, 5, 6 become ascending, while
            // 3, 4, 5 become consecutive with base 3.
            state = (i == 2 && static_cast<std::int64_t>(cur) == static_cast<std::int64_t>(prev) + 1) ? VIS_IDTRAN_CONSECUTIVE
                                                                                                      : VIS_IDTRAN_ASCENDING;
        } else if (state == VIS_IDTRAN_CONSECUTIVE) {
            if (static_cast<std::int64_t>(cur) != static_cast<std::int64_t>(prev) + 1)
                state = VIS_IDTRAN_ASCENDING;
        }
    }
    if (state == VIS_IDTRAN_CONSTANT || state == VIS_IDTRAN_CONSECUTIVE) {
        t->base = first;
        // A compact form needs neither the id array nor a lookup. ReleaseIdArray keeps the
        // capacity while entity numbers exist.
        ReleaseIdArray(t);
        ReleaseLookup(t);
    }
    t->form = state;
}

// Prepares the ordering data; reports under name. False on failure.
bool Sort(vis_IdTran* t, const char* name)
{
    // ordered stays set until ids change; SetId, AddRange, Clear and SetConst all reset it.
    if (t->ordered)
        return true;
    ReleaseSorted(t);
    // The arrays are trimmed to exactly nument entries, and Order relies on this when it rewrites
    // and zeroes the id array.
    if (t->ids && t->capacity != t->nument && !ResizeArrays(t, t->nument)) {
        Report(t, name, SYS_ERROR_MEMORY, "Realloc ids");
        return false;
    }
    Rederive(t);
    if (t->form == VIS_IDTRAN_UNORDERED) {
        const int n = t->nument;
        // sortids is a 0-based copy of ids 1..nument, and sortperm holds the 0-based entry each
        // came from. They are sorted together, so sortperm[k] + 1 is the entry holding the k-th
        // smallest id.
        t->sortids = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
        t->sortperm = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
        if (!t->sortids || !t->sortperm) {
            ReleaseSorted(t);
            Report(t, name, SYS_ERROR_MEMORY, "Malloc sort");
            return false;
        }
        for (int i = 0; i < n; ++i) {
            t->sortids[i] = IdAt(t, i + 1);
            t->sortperm[i] = i;
        }
        vsy_SortIntWithInt(n, t->sortids, t->sortperm);
    }
    t->ordered = 1;
    return true;
}

// Builds the id-to-index lookup for the explicit forms; reports under name.
bool MakeLookup(vis_IdTran* t, const char* name)
{
    // The lookup is rebuilt from scratch after Rederive. Compact forms need none, since
    // LookupIndex computes their index.
    ReleaseLookup(t);
    Rederive(t);
    if (!IsExplicit(t))
        return true;
    const int n = t->nument;
    // One pass refuses negative ids and counts the pages the ids occupy.
    unsigned char seen[kMaxPages / 8] = {};
    int pages = 0;
    for (int i = 1; i <= n; ++i) {
        const int id = IdAt(t, i);
        if (id < 0) {
            char detail[32];
            std::snprintf(detail, sizeof detail, "id= %d", id);
            Report(t, name, SYS_ERROR_VALUE, detail);
            return false;
        }
        const int page = id >> kPageShift;
        if (!(seen[page >> 3] & (1u << (page & 7)))) {
            seen[page >> 3] = static_cast<unsigned char>(seen[page >> 3] | (1u << (page & 7)));
            ++pages;
        }
    }
    // Example: 1000 entries allow one page; ids 5 and 70000 lie on pages 0 and 1, so the hash
    // table is used.
    if (pages <= PagesAllowed(n)) {
        for (int i = 1; i <= n; ++i) {
            // Entries go in ascending order, so in pages a repeated id maps to its last entry.
            if (!EnterPage(t, IdAt(t, i), i)) {
                ReleaseLookup(t);
                Report(t, name, SYS_ERROR_MEMORY, "Malloc lookup");
                return false;
            }
        }
    } else {
        if (!NewHash(t, n)) {
            ReleaseLookup(t);
            Report(t, name, SYS_ERROR_MEMORY, "Malloc lookup");
            return false;
        }
        for (int i = 1; i <= n; ++i) {
            if (!EnterHash(t, IdAt(t, i), i)) {
                ReleaseLookup(t);
                Report(t, name, SYS_ERROR_MEMORY, "Malloc lookup");
                return false;
            }
        }
    }
    // Set only after every id is in; each failure above leaves no lookup behind.
    t->lookup = 1;
    return true;
}

// ------------------------------------------------------------------ setting ids

bool SetId(vis_IdTran* t, int index, int id)
{
    static const char* const kName = "vis_IdTranSetId";
    if (index < 1) {
        t->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "index= %d", index);
        return false;
    }
    // A built lookup cannot hold negative ids, so they are refused while one exists; without a
    // lookup they are accepted.
    if (t->lookup && id < 0) {
        t->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "id= %d", id);
        return false;
    }
    const int old = t->last;
    const int nument = index > t->nument ? index : t->nument;
    // next means the index appends right after the last set entry.
    const bool next = static_cast<std::int64_t>(index) == static_cast<std::int64_t>(old) + 1;
    bool needArray = false;
    int form = t->form;
    int base = t->base;
    if (form == VIS_IDTRAN_CONSTANT) {
        // Constant form: the first entry sets base, and repeats of base may be appended. base + 1
        // appended as entry 2 turns the form consecutive. Anything else, such as entry 5 set
        // first, needs the explicit array.
        if (old == 0 && index == 1)
            base = id;
        else if (next && id == base)
            ;
        else if (next && old == 1 && static_cast<std::int64_t>(id) == static_cast<std::int64_t>(base) + 1)
            form = VIS_IDTRAN_CONSECUTIVE;
        else
            needArray = true;
    } else if (form == VIS_IDTRAN_CONSECUTIVE) {
        // The consecutive form holds while the id is base + index - 1, at an existing entry or the
        // next one: base 10 accepts 12 at entry 3.
        if (!(index <= static_cast<std::int64_t>(old) + 1 && static_cast<std::int64_t>(id) == static_cast<std::int64_t>(base) + index - 1))
            needArray = true;
    }

    // Every allocation comes before the first change, so that a failure leaves the
    // translation as it was (entry count and last index included).
    if (needArray) {
        // Reuses the shared capacity of an existing entity array; otherwise it is nument, which is
        // at least index.
        const int capacity = t->capacity == 0 ? nument : t->capacity;
        int* ids = NewZeroedInts(capacity);
        if (!ids) {
            Report(t, kName, SYS_ERROR_MEMORY, "Malloc ids");
            return false;
        }
        // Copies the old compact ids so the entries keep their values. ASCENDING is provisional
        // until Rederive checks the order.
        for (int i = 1; i <= old && i <= capacity; ++i)
            ids[i] = IdAt(t, i);
        t->ids = ids;
        t->capacity = capacity;
        form = VIS_IDTRAN_ASCENDING;
    }
    if ((t->ids || t->ents) && index > t->capacity && !GrowArrays(t, index)) {
        // The new id array is the only change so far, so freeing it restores the compact state.
        if (needArray)
            ReleaseIdArray(t);
        Report(t, kName, SYS_ERROR_MEMORY, "Realloc ids");
        return false;
    }

    t->nument = nument;
    t->last = index > old ? index : old;
    t->form = form;
    t->base = base;
    if (t->ids)
        t->ids[index] = id;
    // The entry's face or edge number belonged to its old id.
    if (t->ents)
        t->ents[index] = 0;
    // The sorted copy is now stale, while a built lookup is kept current instead.
    t->ordered = 0;
    if (t->lookup)
        EnterLookup(t, id, index);
    return true;
}

// Entity number of an entry; reports under name.
bool SetEnt(vis_IdTran* t, int index, int ent, const char* name)
{
    // Entity numbers attach only to existing entries with a non-zero id.
    if (index < 1 || index > t->nument) {
        t->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "index= %d", index);
        return false;
    }
    if (IdAt(t, index) == 0) {
        t->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "index= %d, id= %d", index, 0);
        return false;
    }
    if (!t->ents) {
        // Uses the capacity shared with ids, or nument when there is no id array, as in compact
        // forms.
        const int capacity = t->capacity == 0 ? t->nument : t->capacity;
        int* ents = NewZeroedInts(capacity);
        if (!ents) {
            Report(t, name, SYS_ERROR_MEMORY, "Malloc entity ids");
            return false;
        }
        t->ents = ents;
        t->capacity = capacity;
    }
    if (index > t->capacity && !GrowArrays(t, index)) {
        Report(t, name, SYS_ERROR_MEMORY, "Realloc entity ids");
        return false;
    }
    t->ents[index] = ent;
    return true;
}

// Appends the ids c, c + s, ... up to e. A range that continues the consecutive form is
// added at once, so that a range list costs no time per id in the common case.
bool AddRange(vis_IdTran* t, int c, int e, int s)
{
    // In 64 bits, c 10, e 20 and s 3 give (20 - 10) / 3 + 1 = 4 ids: 10, 13, 16, 19. The callers
    // pass e >= c and s >= 1.
    const std::int64_t count = (static_cast<std::int64_t>(e) - c) / s + 1;
    if (t->last + count > INT_MAX) {
        t->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_IdTranSetId", SYS_ERROR_VALUE, "index= %lld", static_cast<long long>(t->last + count));
        return false;
    }
    // Fast path only for step 1, two or more ids, no entity array and a compact form. Example:
    // constant base 7 with one entry and range 8..12 becomes consecutive with last 6.
    if (s == 1 && count >= 2 && !t->ents && !IsExplicit(t)) {
        const bool empty = t->form == VIS_IDTRAN_CONSTANT && t->last == 0;
        const bool continues = (t->form == VIS_IDTRAN_CONSECUTIVE || (t->form == VIS_IDTRAN_CONSTANT && t->last == 1)) &&
                               static_cast<std::int64_t>(t->base) + t->last == c;
        if (empty || continues) {
            if (empty)
                t->base = c;
            t->form = VIS_IDTRAN_CONSECUTIVE;
            t->last += static_cast<int>(count);
            if (t->last > t->nument)
                t->nument = t->last;
            t->ordered = 0;
            return true;
        }
    }
    // The counter is 64-bit so that id += s cannot overflow when e is near INT_MAX. A failing
    // SetId leaves the earlier ids of the range in place.
    for (std::int64_t id = c; id <= e; id += s)
        if (!SetId(t, t->last + 1, static_cast<int>(id)))
            return false;
    return true;
}

void SetName(vis_IdTran* t, const char* text)
{
    // Any non-zero result is taken as lack of memory and recorded in ierr.
    if (vsy_StringKeepName(&t->name, text) != 0)
        Report(t, "vis_IdTranSetName", SYS_ERROR_MEMORY, "Malloc name");
}

} // namespace

// ---------------------------------------------------------------- creation

vis_IdTran* vis_IdTranBegin()
{
    // A failed allocation still reaches Construct, which reports it, and the null pointer is
    // returned.
    auto* t = static_cast<vis_IdTran*>(vsy_Malloc(sizeof(vis_IdTran)));
    vis_IdTran_Construct(t);
    return t;
}

void vis_IdTran_Construct(vis_IdTran* idtran)
{
    if (!idtran) {
        vsy_ErrorReport("IdTran", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing clears every count, flag and attribute; the pointers are then nulled explicitly.
    std::memset(idtran, 0, sizeof(vis_IdTran));
    idtran->ids = nullptr;
    idtran->ents = nullptr;
    idtran->sortids = nullptr;
    idtran->sortperm = nullptr;
    idtran->name = nullptr;
    idtran->userptr = nullptr;
    idtran->pages = nullptr;
    idtran->uprop = nullptr;
    idtran->hash = nullptr;
    // Starting at -1 gives the first page table the smallest size.
    idtran->growstep = -1;
    vis_IdTranDef(idtran, 0);
}

void vis_IdTran_Destruct(vis_IdTran* idtran)
{
    // Frees the arrays, the sorted copy, the lookup and the name. userptr and uprop are left
    // untouched; vis_IdTranEndUProp ends uprop.
    ReleaseArrays(idtran);
    ReleaseSorted(idtran);
    ReleaseLookup(idtran);
    vsy_Free(idtran->name);
    idtran->name = nullptr;
}

void vis_IdTranEnd(vis_IdTran* idtran)
{
    if (!idtran)
        return;
    vis_IdTran_Destruct(idtran);
    vsy_Free(idtran);
}

void vis_IdTranDef(vis_IdTran* idtran, int nument)
{
    // A negative count is refused and the translation is left unchanged.
    if (nument < 0) {
        idtran->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_IdTranDef", SYS_ERROR_VALUE, "nument= %d", nument);
        return;
    }
    idtran->nument = nument;
    vis_IdTranClear(idtran);
}

void vis_IdTranClear(vis_IdTran* idtran)
{
    // Returns to an empty constant form with last 0, keeping nument, name, types and attributes.
    ReleaseArrays(idtran);
    ReleaseSorted(idtran);
    ReleaseLookup(idtran);
    idtran->form = VIS_IDTRAN_CONSTANT;
    idtran->base = 0;
    idtran->last = 0;
    idtran->ordered = 0;
}

// ---------------------------------------------------------------- ids

void vis_IdTranSetId(vis_IdTran* idtran, int index, int id)
{
    SetId(idtran, index, id);
}

void vis_IdTranAddId(vis_IdTran* idtran, int id)
{
    // Guard, because last + 1 would overflow.
    if (idtran->last == INT_MAX) {
        idtran->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vis_IdTranSetId", SYS_ERROR_VALUE, "index= %d", INT_MAX);
        return;
    }
    SetId(idtran, idtran->last + 1, id);
}

// Parses positive ids, where c, -1, e adds c through e and c, -1, e, -2, s adds every s-th id.
// Example: 5, 10, -1, 14, -2, 2, 20 adds 5, 10, 12, 14, 20.
void vis_IdTranAddThruByIds(vis_IdTran* idtran, int n, const int* list)
{
    int pos = 0;
    while (pos < n) {
        const int c = list[pos];
        // A non-positive start ends parsing, and the unread rest is reported below.
        if (c <= 0)
            break;
        if (pos + 1 >= n || list[pos + 1] > 0) {
            if (!AddRange(idtran, c, c, 1))
                return;
            ++pos;
            continue;
        }
        // After c, anything other than -1 followed by an e not below c is malformed.
        if (list[pos + 1] != -1 || pos + 2 >= n || list[pos + 2] < c)
            break;
        const int e = list[pos + 2];
        int s = 1;
        int width = 3;
        if (pos + 3 < n && list[pos + 3] == -2) {
            if (pos + 4 >= n || list[pos + 4] < 1)
                break;
            s = list[pos + 4];
            width = 5;
        }
        // AddRange reports its own failure, so the ThruBy report is skipped; ids added before
        // stay.
        if (!AddRange(idtran, c, e, s))
            return;
        pos += width;
    }
    // Any unread part of the list is reported once, and ids added before it stay.
    if (pos < n) {
        idtran->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReport("vis_IdTranAddThruByIds", SYS_ERROR_VALUE, "Improper ThruBy");
    }
}

void vis_IdTranSetConst(vis_IdTran* idtran, int id)
{
    // Every one of the nument entries now reads id, and entity numbers are dropped.
    ReleaseArrays(idtran);
    ReleaseSorted(idtran);
    ReleaseLookup(idtran);
    idtran->form = VIS_IDTRAN_CONSTANT;
    idtran->base = id;
    idtran->last = idtran->nument;
    idtran->ordered = 0;
}

void vis_IdTranGetId(vis_IdTran* idtran, int index, int* id)
{
    // An invalid index is reported without setting ierr, and *id is left unchanged.
    if (index < 1) {
        vsy_ErrorReportf("vis_IdTranGetId", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    *id = IdAt(idtran, index);
}

void vis_IdTranGetIds(vis_IdTran* idtran, int n, const int* indices, int* ids)
{
    // Every index is checked before any write, so one bad index leaves ids untouched.
    for (int k = 0; k < n; ++k) {
        if (indices[k] < 1) {
            vsy_ErrorReportf("vis_IdTranGetIds", SYS_ERROR_VALUE, "indices[%d]= %d", k, indices[k]);
            return;
        }
    }
    for (int k = 0; k < n; ++k)
        ids[k] = indices[k] > idtran->nument ? 0 : IdAt(idtran, indices[k]);
}

void vis_IdTranIndex(vis_IdTran* idtran, int id, int* index)
{
    // Negative ids are never stored in a lookup, so they give 0 without building one.
    if (id < 0) {
        *index = 0;
        return;
    }
    // The lookup is built on first use; on failure *index is left unchanged.
    if (!idtran->lookup && !MakeLookup(idtran, "vis_IdTranIndex"))
        return;
    *index = LookupIndex(idtran, id);
}

void vis_IdTranIndices(vis_IdTran* idtran, int n, const int* ids, int* indices)
{
    bool any = false;
    // The lookup is built only if some id is non-negative and so can be found.
    for (int k = 0; k < n && !any; ++k)
        any = ids[k] >= 0;
    if (any && !idtran->lookup && !MakeLookup(idtran, "vis_IdTranIndices"))
        return;
    for (int k = 0; k < n; ++k)
        indices[k] = ids[k] < 0 ? 0 : LookupIndex(idtran, ids[k]);
}

void vis_IdTranCount(vis_IdTran* idtran, int type, int* n)
{
    static const char* const kName = "vis_IdTranCount";
    // Type 0 counts set entries (last), type 1 entries with a non-zero id, and type 2 distinct
    // non-zero ids.
    if (type < 0 || type > 2) {
        idtran->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "type= %d", type);
        return;
    }
    if (type == 0) {
        *n = idtran->last;
        return;
    }
    if (!Sort(idtran, kName))
        return;
    const vis_IdTran* t = idtran;
    int count = 0;
    if (t->form == VIS_IDTRAN_CONSTANT) {
        // Constant form: base 0 means no id at all; otherwise last entries share one id.
        count = t->base == 0 ? 0 : (type == 1 ? t->last : 1);
    } else if (t->form == VIS_IDTRAN_CONSECUTIVE) {
        count = t->last;
    } else if (type == 1) {
        for (int i = 1; i <= t->nument; ++i)
            count += IdAt(t, i) != 0;
    } else {
        // Ascending ids, or the sorted copy of unordered ones.
        const bool sorted = t->form == VIS_IDTRAN_UNORDERED;
        int prev = 0;
        // Counts changes of value in sorted order and skips zeros: 0, 3, 3, 7 gives 2.
        for (int i = 0; i < t->nument; ++i) {
            const int id = sorted ? t->sortids[i] : IdAt(t, i + 1);
            if (id != 0 && (count == 0 || id != prev))
                ++count;
            if (id != 0)
                prev = id;
        }
    }
    *n = count;
}

void vis_IdTranOrder(vis_IdTran* idtran)
{
    static const char* const kName = "vis_IdTranOrder";
    if (!Sort(idtran, kName))
        return;
    vis_IdTran* t = idtran;
    const int n = t->nument;
    // Without entity numbers, explicit ids shrink to their distinct values in ascending order,
    // written in place at or below the entry being read. Unordered 7, 3, 7, 5 becomes 3, 5, 7 with
    // nument 3. Compact forms are left as they are.
    if (!t->ents) {
        if (t->form == VIS_IDTRAN_ASCENDING || t->form == VIS_IDTRAN_UNORDERED) {
            const bool sorted = t->form == VIS_IDTRAN_UNORDERED;
            int kept = 0;
            for (int i = 0; i < n; ++i) {
                const int id = sorted ? t->sortids[i] : t->ids[i + 1];
                if (kept == 0 || id != t->ids[kept])
                    t->ids[++kept] = id;
            }
            // Slots past the kept entries are zeroed up to the capacity, so they read 0 again.
            std::memset(t->ids + kept + 1, 0, static_cast<std::size_t>(t->capacity - kept) * sizeof(int));
            t->nument = kept;
            t->last = kept;
        } else {
            return;
        }
    } else {
        // With entity numbers nothing is removed: only unordered ids are rearranged, and ascending
        // ids keep their entries as they are.
        if (t->form != VIS_IDTRAN_UNORDERED)
            return;
        for (int i = 0; i < n; ++i)
            t->ids[i + 1] = t->sortids[i];
        // The sorted ids are no longer needed: their array carries the permuted numbers.
        int* moved = t->sortids;
        // Entity numbers follow their ids through sortperm: moved[k] is the number of the entry
        // that held the k-th smallest id.
        for (int i = 0; i < n; ++i)
            moved[i] = t->ents[t->sortperm[i] + 1];
        for (int i = 0; i < n; ++i)
            t->ents[i + 1] = moved[i];
        // Within each run of equal ids the entity numbers are sorted ascending, so id 7 with faces
        // 4, 2 becomes 7/2, 7/4.
        for (int start = 1; start <= n;) {
            int end = start;
            while (end < n && t->ids[end + 1] == t->ids[start])
                ++end;
            if (end > start)
                vsy_SortInt(end - start + 1, t->ents + start);
            start = end + 1;
        }
        // Every entry of the array now holds its sorted id.
        t->last = n;
    }
    // Indices have moved, so the lookup is dropped, and Sort rebuilds the ordering data for the
    // new arrangement.
    ReleaseLookup(t);
    t->ordered = 0;
    Sort(t, kName);
}

void vis_IdTranUnique(vis_IdTran* idtran, vis_IdTran* src)
{
    static const char* const kName = "vis_IdTranUnique";
    // Writes the distinct non-zero ids of src in ascending order into idtran's entries 1, 2, and
    // so on. idtran is not cleared, so its entries past that count stay.
    if (!Sort(src, kName)) {
        idtran->ierr = src->ierr;
        return;
    }
    // The source's form, base and count are taken first: idtran may be src.
    const int form = src->form;
    const int base = src->base;
    const int last = src->last;
    const int n = src->nument;
    int k = 0;
    if (form == VIS_IDTRAN_CONSTANT) {
        // A constant source gives its one id, unless that id is 0 or no entry is set.
        if (base != 0 && last > 0)
            SetId(idtran, 1, base);
        return;
    }
    if (form == VIS_IDTRAN_CONSECUTIVE) {
        // Consecutive ids are all distinct, so only a 0 inside the run is skipped: base -1, last 3
        // gives -1, 1.
        for (int i = 0; i < last; ++i) {
            const int id = static_cast<int>(static_cast<std::int64_t>(base) + i);
            if (id != 0 && !SetId(idtran, ++k, id))
                return;
        }
        return;
    }
    // Entries of idtran are written at or below the entry read, so src may be idtran.
    const bool sorted = form == VIS_IDTRAN_UNORDERED;
    const int* sortids = src->sortids;
    const int count = sorted ? n : last;
    int prev = 0;
    for (int i = 0; i < count; ++i) {
        const int id = sorted ? sortids[i] : src->ids[i + 1];
        if (id == 0 || (k > 0 && id == prev))
            continue;
        prev = id;
        if (!SetId(idtran, ++k, id))
            return;
    }
}

void vis_IdTranSortPair(vis_IdTran* idtran, vis_IdTran* other)
{
    // Sorts idtran's entries 1..nument by id, carrying other's same entries along as companions,
    // and writes both back. Each SetId clears that entry's entity number.
    const int n = idtran->nument;
    if (n < 1)
        return;
    int* keys = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    int* companions = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!keys || !companions) {
        vsy_Free(keys);
        vsy_Free(companions);
        Report(idtran, "vis_IdTranSortPair", SYS_ERROR_MEMORY, "Malloc sort");
        return;
    }
    for (int i = 0; i < n; ++i) {
        keys[i] = IdAt(idtran, i + 1);
        // Entries of other past its last read 0 and are written back as 0.
        companions[i] = IdAt(other, i + 1);
    }
    vsy_SortIntWithInt(n, keys, companions);
    for (int i = 0; i < n; ++i)
        if (!SetId(idtran, i + 1, keys[i]) || !SetId(other, i + 1, companions[i]))
            break;
    vsy_Free(keys);
    vsy_Free(companions);
}

void vis_IdTranCheckSum(vis_IdTran* idtran, int* sum)
{
    // Summed in 64 bits, so that large ids and entity numbers cannot overflow between the
    // reductions (a sum of negative ids is only reduced when it would not fit the result).
    std::int64_t s = 0;
    // Example: ids 999999 then 2 sum to 1000001, which is reduced to 1; each entity number is
    // added as well.
    for (int i = 1; i <= idtran->nument; ++i) {
        s += IdAt(idtran, i);
        s += EntAt(idtran, i);
        if (s > 1000000)
            s %= 1000000;
    }
    // % truncates toward zero, so a reduced negative sum stays negative and within range.
    if (s < INT_MIN)
        s %= 1000000;
    *sum = static_cast<int>(s);
}

// ---------------------------------------------------------------- entity numbers and types

void vis_IdTranSetEnt(vis_IdTran* idtran, int index, int ent)
{
    SetEnt(idtran, index, ent, "vis_IdTranSetEnt");
}

void vis_IdTranGetEnt(vis_IdTran* idtran, int index, int* ent)
{
    // Reported without setting ierr, and *ent is left unchanged.
    if (index < 1 || index > idtran->nument) {
        vsy_ErrorReportf("vis_IdTranGetEnt", SYS_ERROR_VALUE, "index= %d", index);
        return;
    }
    *ent = EntAt(idtran, index);
}

void vis_IdTranSetEntType(vis_IdTran* idtran, int parenttype, int childtype)
{
    static const char* const kName = "vis_IdTranSetEntType";
    // Types follow the group numbering: parent 1 (node) takes no child, and parent 4 (element)
    // takes 0, 2 (edges) or 3 (faces).
    if (parenttype != 1 && parenttype != 4) {
        idtran->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "parenttype= %d", parenttype);
        return;
    }
    const bool childOk = parenttype == 1 ? childtype == 0 : (childtype == 0 || childtype == 2 || childtype == 3);
    if (!childOk) {
        idtran->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "childtype= %d", childtype);
        return;
    }
    idtran->parenttype = parenttype;
    idtran->childtype = childtype;
}

void vis_IdTranGetEntType(vis_IdTran* idtran, int* parenttype, int* childtype)
{
    *parenttype = idtran->parenttype;
    *childtype = idtran->childtype;
}

// ---------------------------------------------------------------- equivalence classes

void vis_IdTranEquId(vis_IdTran* idtran, int index1, int index2)
{
    static const char* const kName = "vis_IdTranEquId";
    for (int index : {index1, index2}) {
        if (index < 1) {
            idtran->ierr = SYS_ERROR_VALUE;
            vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "index= %d", index);
            return;
        }
    }
    if (index1 == index2)
        return;
    // Ids act as links here: 0 marks a root, and a positive id names the lower entry linked to.
    // The walk keeps lo < cur and relinks along the way, so both chains end in one root.
    int cur = index1 > index2 ? index1 : index2;
    int lo = index1 < index2 ? index1 : index2;
    // Links of a sound chain only fall, so a walk longer than the entries means a cycle.
    const int limit = idtran->nument > cur ? idtran->nument : cur;
    for (int step = 0; step < limit; ++step) {
        const int v = IdAt(idtran, cur);
        if (v == 0) {
            SetId(idtran, cur, lo);
            return;
        }
        if (v == lo)
            return;
        // Example: entry 4 links to 1 and entries 4 and 2 are merged. v 1 < lo 2, so the walk
        // moves to entry 2 with lo 1, finds a root there and links 2 to 1.
        if (v < lo) {
            cur = lo;
            lo = v;
        } else {
            // Relinking cur straight to lo keeps the chain falling; the walk goes on from cur's
            // old target v.
            if (!SetId(idtran, cur, lo))
                return;
            cur = v;
        }
        // A link below 1 is no chain, and it ends the walk as a failure.
        if (cur < 1)
            break;
    }
    // Reached after the step limit or after a link below 1.
    idtran->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(kName, SYS_ERROR_OPERATION, "index= %d, id= %d", index1, index2);
}

void vis_IdTranEquRoot(vis_IdTran* idtran)
{
    // Entries are visited ascending, so the entry an entry links to is already a root or
    // links to one: one step reaches the root.
    for (int i = 1; i <= idtran->nument; ++i) {
        const int link = IdAt(idtran, i);
        // Roots (0), negative values and links that do not fall are left alone.
        if (link <= 0 || link >= i)
            continue;
        const int next = IdAt(idtran, link);
        // Example: entry 2 links to 1 and entry 3 to 2; at entry 3 the next link is 1, so entry 3
        // is relinked to 1.
        const int root = next > 0 && next < link ? next : link;
        if (root != link && !SetId(idtran, i, root))
            return;
    }
}

void vis_IdTranEquClass(vis_IdTran* idtran, int* n)
{
    int classes = 0;
    for (int i = 1; i <= idtran->nument; ++i) {
        const int link = IdAt(idtran, i);
        // Roots get class numbers 1, 2, ... in entry order. A falling link reads the linked entry,
        // which was already rewritten to its class number, so chain 3 to 2 to 1 gives classes 1,
        // 1, 1. Negative values stay as they are.
        const int value = link == 0 ? ++classes : (link >= 1 ? IdAt(idtran, link) : link);
        if (!SetId(idtran, i, value))
            return;
    }
    *n = classes;
}

// ---------------------------------------------------------------- whole objects

void vis_IdTranCopy(vis_IdTran* idtran, vis_IdTran* src)
{
    if (idtran == src)
        return;
    // Def clears ids and entity numbers but keeps idtran's name, so a source without a name leaves
    // the old name in place.
    vis_IdTranDef(idtran, src->nument);
    const bool ents = src->ents != nullptr;
    for (int i = 1; i <= src->nument; ++i) {
        const int id = IdAt(src, i);
        // Copying through SetId rebuilds a compact form wherever the source ids allow it.
        if (!SetId(idtran, i, id))
            return;
        // Entity numbers are copied only for non-zero ids, as SetEnt requires.
        if (ents && id != 0 && !SetEnt(idtran, i, EntAt(src, i), "vis_IdTranSetEnt"))
            return;
    }
    // userint, userptr and uprop are not copied.
    idtran->parenttype = src->parenttype;
    idtran->childtype = src->childtype;
    idtran->ident = src->ident;
    idtran->type = src->type;
    idtran->spec = src->spec;
    if (src->name)
        SetName(idtran, src->name);
}

void vis_IdTranAppend(vis_IdTran* idtran, vis_IdTran* src)
{
    const int n = src->nument;
    const bool ents = src->ents != nullptr;
    // Each source entry, including those that read 0, goes after idtran's last set entry, and its
    // entity number goes to that new entry.
    for (int i = 1; i <= n; ++i) {
        const int id = IdAt(src, i);
        const int ent = EntAt(src, i);
        // Stops at INT_MAX entries, where last + 1 would overflow.
        if (idtran->last == INT_MAX || !SetId(idtran, idtran->last + 1, id))
            return;
        if (ents && id != 0 && !SetEnt(idtran, idtran->last, ent, "vis_IdTranSetEnt"))
            return;
    }
}

void vis_IdTranEqual(vis_IdTran* idtran, vis_IdTran* other, int* equal)
{
    *equal = 0;
    // Ids are compared through IdAt, so the same ids held in different forms compare equal; entity
    // numbers count only with a child type.
    if (idtran->nument != other->nument || idtran->parenttype != other->parenttype ||
        idtran->childtype != other->childtype)
        return;
    for (int i = 1; i <= idtran->nument; ++i) {
        if (IdAt(idtran, i) != IdAt(other, i))
            return;
        if (idtran->childtype != 0 && EntAt(idtran, i) != EntAt(other, i))
            return;
    }
    *equal = 1;
}

void vis_IdTranFindEqual(vsy_HashTable* table, vis_IdTran* idtran, vis_IdTran** found)
{
    // The slots are read directly, so that a caller walking the same table keeps its place.
    *found = nullptr;
    bool any = false;
    int best = 0;
    // Keeps the equal translation with the lowest key, skipping keys not below the best found
    // without comparing them.
    auto consider = [&](int key, void* value) {
        auto* other = static_cast<vis_IdTran*>(value);
        if (!other || (any && key >= best))
            return;
        int equal = 0;
        vis_IdTranEqual(other, idtran, &equal);
        if (equal) {
            any = true;
            best = key;
            *found = other;
        }
    };
    // Key 0 is held outside the slots and is flagged by zeroflag.
    if (table->zeroflag)
        consider(0, table->zerovalue);
    for (int s = 0; s < table->size; ++s)
        if (table->slots[s].key != 0)
            consider(table->slots[s].key, table->slots[s].value);
}

void vis_IdTranGroup(vis_IdTran* idtran, vis_Group* group)
{
    // Replaces idtran by the group's flags. Without a child type there is one entry per flagged
    // entity, its id the entity index. With one, there is an entry per flagged face or edge, its
    // id the entity index and its entity number the face or edge number.
    vis_IdTranDef(idtran, 0);
    int nument = 0, parent = 0, child = 0;
    vis_GroupInq(group, &nument, &parent, &child);
    idtran->parenttype = parent;
    idtran->childtype = child;
    // The group's own cursor is left to its caller: the walk keeps a cursor of its own.
    int cursor = 0;
    for (;;) {
        int index = 0, word = 0;
        vis_Group_Next(group, &cursor, &index, &word);
        if (index == 0)
            break;
        if (child == 0) {
            if (!SetId(idtran, idtran->last + 1, index))
                return;
            continue;
        }
        int num = 0, maxno = 0;
        // maxno bounds the scan of sub-entity numbers for this entity.
        vis_GroupNumEntFlag(group, index, &num, &maxno);
        for (int no = 1; no <= maxno; ++no) {
            if (!vis_GroupEntFlag(group, index, no))
                continue;
            if (!SetId(idtran, idtran->last + 1, index) || !SetEnt(idtran, idtran->last, no, "vis_IdTranSetEnt"))
                return;
        }
    }
    // An empty group name leaves idtran's name unchanged, since Def keeps it.
    if (group->name && group->name[0])
        SetName(idtran, group->name);
    idtran->ident = group->ident;
    idtran->type = group->type;
    idtran->spec = group->spec;
}

// ---------------------------------------------------------------- attributes

void vis_IdTranSetName(vis_IdTran* idtran, const char* name) { SetName(idtran, name); }

void vis_IdTranGetName(vis_IdTran* idtran, char* name)
{
    // Copies at most 81 characters, terminator included; an unset name gives empty text.
    vsy_StringCopyN(idtran->name ? idtran->name : "", name, kNameLength + 1);
}

void vis_IdTranSetIdent(vis_IdTran* idtran, int ident) { idtran->ident = ident; }
void vis_IdTranGetIdent(vis_IdTran* idtran, int* ident) { *ident = idtran->ident; }
void vis_IdTranSetType(vis_IdTran* idtran, int type) { idtran->type = type; }
void vis_IdTranGetType(vis_IdTran* idtran, int* type) { *type = idtran->type; }
void vis_IdTranSetSpec(vis_IdTran* idtran, int spec) { idtran->spec = spec; }
void vis_IdTranGetSpec(vis_IdTran* idtran, int* spec) { *spec = idtran->spec; }
void vis_IdTranSetUserInt(vis_IdTran* idtran, int value) { idtran->userint = value; }
void vis_IdTranGetUserInt(vis_IdTran* idtran, int* value) { *value = idtran->userint; }
void vis_IdTranSetUserPtr(vis_IdTran* idtran, void* pointer) { idtran->userptr = pointer; }
void vis_IdTranGetUserPtr(vis_IdTran* idtran, void** pointer) { *pointer = idtran->userptr; }
void vis_IdTranSetUProp(vis_IdTran* idtran, vis_UProp* uprop) { idtran->uprop = uprop; }
void vis_IdTranGetUProp(vis_IdTran* idtran, vis_UProp** uprop) { *uprop = idtran->uprop; }

void vis_IdTranEndUProp(vis_IdTran* idtran)
{
    // Destruct leaves uprop alone; this call ends it and then clears the pointer.
    vis_UPropEnd(idtran->uprop);
    idtran->uprop = nullptr;
}
