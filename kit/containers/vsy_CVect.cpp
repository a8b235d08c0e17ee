/*
 * Stores rows of ints, numbered from 1, as chains of four-value cells. The first cell of each row
 * sits in a per-block heads array beside the row's count. Further cells come from shared pools and
 * are handed out and taken back through one free list. Every write works out its net cell need and
 * finds that memory before it touches the row, so a write that fails leaves the row's contents as
 * they were. Errors set ierr and are reported under the public function's name. maxrow is the
 * highest row written, and the copy and comparison functions walk rows only up to it.
 */
#include "kit/containers/vsy_CVect.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "kit/system/vsy_Error.h"

namespace {

// Row r lives in block (r - 1) / 4096 at slot (r - 1) % 4096; for example, row 4097 is slot 0 of
// block 1.
const int kBlockRows = 4096;
const int kPoolCells = 4096;

// Cells beyond the head cell that a row of n values uses.
int ExtraCells(int n)
{
    // Worked values: n = 4 gives 0, n = 5 gives 8 / 4 - 1 = 1, and n = 9 gives 12 / 4 - 1 = 2. The
    // 64-bit sum keeps n + 3 from overflowing when n is INT_MAX.
    return n <= 4 ? 0 : static_cast<int>((static_cast<std::int64_t>(n) + 3) / 4 - 1);
}

bool Addressable(const vsy_CVect* c, int row)
{
    // Rows beyond capacity have no storage, and the getters read them as empty.
    return row >= 1 && row <= c->capacity;
}

// Precondition for the three accessors: Addressable(c, row), or Expand has just made the row
// addressable.
int& CountOf(vsy_CVect* c, int row)
{
    return c->counts[(row - 1) / kBlockRows][(row - 1) % kBlockRows];
}

int CountOf(const vsy_CVect* c, int row)
{
    return c->counts[(row - 1) / kBlockRows][(row - 1) % kBlockRows];
}

vsy_CVectCell* HeadOf(const vsy_CVect* c, int row)
{
    return &c->heads[(row - 1) / kBlockRows][(row - 1) % kBlockRows];
}

void FreeBlocks(vsy_CVect* c)
{
    for (int b = 0; b < c->nblocks; ++b) {
        vsy_Free(c->counts[b]);
        vsy_Free(c->heads[b]);
    }
    vsy_Free(c->counts);
    vsy_Free(c->heads);
    c->counts = nullptr;
    c->heads = nullptr;
    c->nblocks = 0;
    c->capacity = 0;
}

// Freeing the pools frees every chained cell at once, so no chain is walked. The free list is
// dropped along with the heads, so no pointer into a freed pool is left behind.
void FreeKernel(vsy_CVect* c)
{
    for (int p = 0; p < c->npools; ++p)
        vsy_Free(c->pools[p]);
    vsy_Free(c->pools);
    c->pools = nullptr;
    c->npools = 0;
    c->freelist = nullptr;
    c->nfree = 0;
    FreeBlocks(c);
}

// Adds blocks until the row is addressable; false when memory runs out (the blocks made
// so far stay).
bool Expand(vsy_CVect* c, int row)
{
    if (row <= c->capacity)
        return true;
    // For example, row 5000 needs (5000 + 4095) / 4096 = 2 blocks.
    const std::int64_t blocks = (static_cast<std::int64_t>(row) + kBlockRows - 1) / kBlockRows;
    // Both pointer arrays grow to the target size before any block is made. If the second
    // allocation fails, the first keeps its larger size but nblocks is unchanged, so the extra
    // slots stay unused.
    int** counts = static_cast<int**>(vsy_ReallocArray(c->counts, blocks, sizeof(int*)));
    if (!counts)
        return false;
    c->counts = counts;
    vsy_CVectCell** heads = static_cast<vsy_CVectCell**>(vsy_ReallocArray(c->heads, blocks, sizeof(vsy_CVectCell*)));
    if (!heads)
        return false;
    c->heads = heads;
    while (c->nblocks < blocks) {
        int* rowCounts = static_cast<int*>(vsy_MallocArray(kBlockRows, sizeof(int)));
        auto* rowHeads = static_cast<vsy_CVectCell*>(vsy_MallocArray(kBlockRows, sizeof(vsy_CVectCell)));
        if (!rowCounts || !rowHeads) {
            vsy_Free(rowCounts);
            vsy_Free(rowHeads);
            return false;
        }
        // New rows start with count 0 and no chain, so they read as empty.
        std::memset(rowCounts, 0, kBlockRows * sizeof(int));
        for (int r = 0; r < kBlockRows; ++r)
            rowHeads[r] = vsy_CVectCell{nullptr, {0, 0, 0, 0}};
        c->counts[c->nblocks] = rowCounts;
        c->heads[c->nblocks] = rowHeads;
        ++c->nblocks;
        const std::int64_t capacity = static_cast<std::int64_t>(c->nblocks) * kBlockRows;
        // Capacity is clamped because row numbers are int.
        c->capacity = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    }
    return true;
}

// A pool of cells chained in address order onto the front of the free list.
bool AddPool(vsy_CVect* c)
{
    vsy_CVectCell** pools =
        static_cast<vsy_CVectCell**>(vsy_ReallocArray(c->pools, static_cast<std::int64_t>(c->npools) + 1, sizeof(vsy_CVectCell*)));
    if (!pools)
        return false;
    c->pools = pools;
    auto* pool = static_cast<vsy_CVectCell*>(vsy_MallocArray(kPoolCells, sizeof(vsy_CVectCell)));
    if (!pool)
        return false;
    for (int i = 0; i < kPoolCells; ++i)
        pool[i] = vsy_CVectCell{i + 1 < kPoolCells ? &pool[i + 1] : c->freelist, {0, 0, 0, 0}};
    c->pools[c->npools++] = pool;
    c->freelist = pool;
    c->nfree += kPoolCells;
    return true;
}

// Makes sure that n cells can be taken without allocating.
bool Reserve(vsy_CVect* c, std::int64_t n)
{
    // n may be zero or negative when a write releases at least as many cells as it takes; the loop
    // then does nothing.
    while (c->nfree < n)
        if (!AddPool(c))
            return false;
    return true;
}

// Takes a reserved cell and links it after the given cell.
vsy_CVectCell* NewCell(vsy_CVect* c, vsy_CVectCell* after)
{
    // No check is made here: the caller's Reserve guarantees that nfree is at least the number of
    // cells taken.
    vsy_CVectCell* cell = c->freelist;
    c->freelist = cell->next;
    --c->nfree;
    cell->next = nullptr;
    after->next = cell;
    return cell;
}

// Returns a chain of cells to the front of the free list.
void Release(vsy_CVect* c, vsy_CVectCell* cell)
{
    while (cell) {
        vsy_CVectCell* next = cell->next;
        cell->next = c->freelist;
        c->freelist = cell;
        ++c->nfree;
        cell = next;
    }
}

void Empty(vsy_CVect* c, int row)
{
    vsy_CVectCell* head = HeadOf(c, row);
    // The head cell belongs to the block and stays. Its old values are hidden by the count of 0.
    Release(c, head->next);
    head->next = nullptr;
    CountOf(c, row) = 0;
}

// Readies a write of the row that needs `cells` cells beyond what it releases first:
// checks the row number and finds the memory, reporting under the operation's name.
bool Prepare(vsy_CVect* c, int row, std::int64_t cells, const char* name)
{
    if (row < 1) {
        c->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "row= %d", row);
        return false;
    }
    // All checks happen before the row changes; only blocks added by Expand remain after a
    // failure. For example, writing 9 values (2 extra cells) over a row of 13 (3 extra) needs -1,
    // so Reserve is skipped.
    if (!Expand(c, row) || (cells > 0 && !Reserve(c, cells))) {
        c->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf(name, SYS_ERROR_MEMORY, "row= %d", row);
        return false;
    }
    return true;
}

bool Set(vsy_CVect* c, int row, int n, const int* values, const char* name)
{
    if (n < 0) {
        c->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "n= %d", n);
        return false;
    }
    // Held cells count as available because Empty releases them before NewCell takes any.
    const int held = Addressable(c, row) ? ExtraCells(CountOf(c, row)) : 0;
    if (!Prepare(c, row, static_cast<std::int64_t>(ExtraCells(n)) - held, name))
        return false;
    Empty(c, row);
    vsy_CVectCell* cell = HeadOf(c, row);
    for (int i = 0; i < n; ++i) {
        // Value i goes to cell i / 4, slot i % 4. For n = 6, values 0 to 3 fill the head and
        // values 4 and 5 go into one new cell.
        if (i > 0 && i % 4 == 0)
            cell = NewCell(c, cell);
        cell->values[i % 4] = values[i];
    }
    CountOf(c, row) = n;
    if (row > c->maxrow)
        c->maxrow = row;
    return true;
}

void Construct(vsy_CVect* c)
{
    c->ierr = 0;
    c->capacity = 0;
    c->npools = 0;
    c->nblocks = 0;
    c->counts = nullptr;
    c->maxrow = 0;
    c->freelist = nullptr;
    c->heads = nullptr;
    c->pools = nullptr;
    c->nfree = 0;
}

} // namespace

vsy_CVect* vsy_CVectBegin()
{
    // A null allocation is reported by vsy_CVect_Construct and returned as null.
    vsy_CVect* c = static_cast<vsy_CVect*>(vsy_Malloc(sizeof(vsy_CVect)));
    vsy_CVect_Construct(c);
    return c;
}

void vsy_CVect_Construct(vsy_CVect* cvect)
{
    if (!cvect) {
        vsy_ErrorReport("CVect", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    Construct(cvect);
    // Asking for 10 rows makes one block, so capacity becomes 4096.
    vsy_CVectDef(cvect, 10);
}

void vsy_CVect_Destruct(vsy_CVect* cvect)
{
    FreeKernel(cvect);
    cvect->maxrow = 0;
}

void vsy_CVectEnd(vsy_CVect* cvect)
{
    if (!cvect)
        return;
    vsy_CVect_Destruct(cvect);
    vsy_Free(cvect);
}

void vsy_CVectDef(vsy_CVect* cvect, int n)
{
    // Drops every row and cell before making room for n rows. ierr is not reset here.
    FreeKernel(cvect);
    cvect->maxrow = 0;
    if (n > 0 && !Expand(cvect, n)) {
        cvect->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_CVectDef", SYS_ERROR_MEMORY, "n= %d", n);
    }
}

void vsy_CVectClear(vsy_CVect* cvect)
{
    vsy_CVectDef(cvect, 1);
}

void vsy_CVectSet(vsy_CVect* cvect, int row, int n, const int* values)
{
    Set(cvect, row, n, values, "vsy_CVectSet");
}

void vsy_CVectSetOne(vsy_CVect* cvect, int row, int i, int value)
{
    // INT_MAX is refused because the row's new count, i + 1, would overflow.
    if (i < 0 || i == INT_MAX) {
        cvect->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_CVectSetOne", SYS_ERROR_VALUE, "i= %d", i);
        return;
    }
    const int count = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
    // This is the cells needed for length i + 1 minus those already held; it is zero or negative
    // when i is inside the row.
    const std::int64_t cells = static_cast<std::int64_t>(ExtraCells(i + 1)) - ExtraCells(count);
    if (!Prepare(cvect, row, cells, "vsy_CVectSetOne"))
        return;
    if (row > cvect->maxrow)
        cvect->maxrow = row;
    vsy_CVectCell* cell = HeadOf(cvect, row);
    // Walks to cell i / 4, reusing cells that exist and taking new ones past the chain's end.
    // Slots between the old count and i are zeroed: with count 2 and i = 5, slots 2 to 4 become 0,
    // slot 5 gets the value, and the count becomes 6.
    for (int k = 0; k <= i; ++k) {
        if (k > 0 && k % 4 == 0)
            cell = cell->next ? cell->next : NewCell(cvect, cell);
        if (k == i)
            cell->values[k % 4] = value;
        else if (k >= count)
            cell->values[k % 4] = 0;
    }
    // Setting a value inside the row never shortens it.
    if (i + 1 > count)
        CountOf(cvect, row) = i + 1;
}

void vsy_CVectAppend(vsy_CVect* cvect, int row, int value)
{
    const int count = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
    if (count == INT_MAX) {
        cvect->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_CVectAppend", SYS_ERROR_VALUE, "row= %d", row);
        return;
    }
    // At counts 4, 8, ... every cell is full. A count of 0 writes into the head.
    const bool newCell = count > 0 && count % 4 == 0;
    if (!Prepare(cvect, row, newCell ? 1 : 0, "vsy_CVectAppend"))
        return;
    if (row > cvect->maxrow)
        cvect->maxrow = row;
    vsy_CVectCell* cell = HeadOf(cvect, row);
    while (cell->next)
        cell = cell->next;
    if (newCell)
        cell = NewCell(cvect, cell);
    cell->values[count % 4] = value;
    CountOf(cvect, row) = count + 1;
}

void vsy_CVectRemove(vsy_CVect* cvect, int row, int value, int* found)
{
    *found = 0;
    // Zero cells are reserved: the row number is only checked and made addressable so its count
    // can be read.
    if (!Prepare(cvect, row, 0, "vsy_CVectRemove"))
        return;
    const int count = CountOf(cvect, row);
    vsy_CVectCell* cell = HeadOf(cvect, row);
    vsy_CVectCell* beforeLast = nullptr;
    int* previous = nullptr;
    bool shifting = false;
    // Only the first match is removed. Every later value moves one slot down, and previous follows
    // the slot before it across cell boundaries.
    for (int k = 0; k < count; ++k) {
        if (k > 0 && k % 4 == 0) {
            beforeLast = cell;
            cell = cell->next;
        }
        int* slot = &cell->values[k % 4];
        if (shifting)
            *previous = *slot;
        else if (*slot == value)
            shifting = true;
        previous = slot;
    }
    if (!shifting)
        return;
    *found = 1;
    CountOf(cvect, row) = count - 1;
    // For example, with count 5 the four remaining values fit in the head, and the second cell
    // held only value 4, which moved to slot 3. beforeLast is then the cell that points at it.
    if (count >= 5 && (count - 1) % 4 == 0) {
        // The last cell held only the value that moved down.
        beforeLast->next = nullptr;
        Release(cvect, cell);
    }
}

void vsy_CVectDel(vsy_CVect* cvect, int row)
{
    // Rows beyond capacity hold nothing, so there is nothing to delete.
    if (!Addressable(cvect, row))
        return;
    // maxrow is lowered by one only; rows below it are not examined.
    if (row == cvect->maxrow)
        --cvect->maxrow;
    Empty(cvect, row);
}

void vsy_CVectNum(vsy_CVect* cvect, int row, int* n)
{
    *n = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
}

void vsy_CVectMaxNum(vsy_CVect* cvect, int* n)
{
    // Scans every slot of every block, including rows above maxrow.
    int most = 0;
    for (int b = 0; b < cvect->nblocks; ++b)
        for (int r = 0; r < kBlockRows; ++r)
            if (cvect->counts[b][r] > most)
                most = cvect->counts[b][r];
    *n = most;
}

int vsy_CVectMaxRow(vsy_CVect* cvect, int* row)
{
    *row = cvect->maxrow;
    return cvect->maxrow;
}

void vsy_CVectGet(vsy_CVect* cvect, int row, int* n, int* values)
{
    const int count = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
    *n = count;
    // The values buffer must hold as many ints as the row's count.
    vsy_CVectGetFixed(cvect, row, count, values);
}

void vsy_CVectGetFixed(vsy_CVect* cvect, int row, int n, int* values)
{
    const int count = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
    // Reads min(n, count) values and zero-fills the rest; for example, n = 6 on a row of 4 ends
    // with two zeros.
    const int take = n < count ? n : count;
    const vsy_CVectCell* cell = take > 0 ? HeadOf(cvect, row) : nullptr;
    for (int k = 0; k < take; ++k) {
        if (k > 0 && k % 4 == 0)
            cell = cell->next;
        values[k] = cell->values[k % 4];
    }
    for (int k = take; k < n; ++k)
        values[k] = 0;
}

void vsy_CVectGetOne(vsy_CVect* cvect, int row, int i, int* value)
{
    const int count = Addressable(cvect, row) ? CountOf(cvect, row) : 0;
    if (i < 0 || i >= count) {
        *value = 0;
        return;
    }
    const vsy_CVectCell* cell = HeadOf(cvect, row);
    for (int k = i / 4; k > 0; --k)
        cell = cell->next;
    *value = cell->values[i % 4];
}

void vsy_CVectCopy(vsy_CVect* cvect, vsy_CVect* source)
{
    if (cvect == source)
        return;
    int most = 0;
    vsy_CVectMaxNum(source, &most);
    // Sized by the source's longest row, so one buffer fits every row. At least one int is
    // allocated, even when every row is empty.
    int* buffer = static_cast<int*>(vsy_MallocArray(most > 0 ? most : 1, sizeof(int)));
    if (!buffer) {
        cvect->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReportf("vsy_CVectCopy", SYS_ERROR_MEMORY, "n= %d", most);
        return;
    }
    // Replaces rows 1 to the source's maxrow, empty ones included. Rows above that stay as they
    // were. After a failed Set, the rows already copied remain.
    for (int row = 1; row <= source->maxrow; ++row) {
        int n = 0;
        vsy_CVectGet(source, row, &n, buffer);
        if (!Set(cvect, row, n, buffer, "vsy_CVectCopy"))
            break;
    }
    vsy_Free(buffer);
}

void vsy_CVectSame(vsy_CVect* cvect, vsy_CVect* other, int* flag)
{
    *flag = 0;
    int mostA = 0;
    int mostB = 0;
    vsy_CVectMaxNum(cvect, &mostA);
    vsy_CVectMaxNum(other, &mostB);
    // Tables with equal rows but different block counts compare as unequal, because capacity is
    // part of the test.
    if (cvect->capacity != other->capacity || cvect->maxrow != other->maxrow || mostA != mostB)
        return;
    for (int row = 1; row <= cvect->maxrow; ++row) {
        const int count = CountOf(cvect, row);
        if (count != CountOf(other, row))
            return;
        const vsy_CVectCell* a = HeadOf(cvect, row);
        const vsy_CVectCell* b = HeadOf(other, row);
        for (int k = 0; k < count; ++k) {
            if (k > 0 && k % 4 == 0) {
                a = a->next;
                b = b->next;
            }
            // Both chains are walked in step, one cell per four values.
            if (a->values[k % 4] != b->values[k % 4])
                return;
        }
    }
    *flag = 1;
}
