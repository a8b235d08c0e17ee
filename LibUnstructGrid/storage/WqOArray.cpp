/*
 * Implements the out-of-line members of the grid library's value arrays: set, search and sort
 * operations on int arrays; float/double conversion and undefined-marker handling on real and
 * vector arrays; the string array's own storage; the paired result-id array; and a lazily built
 * sorted index over an int array. Int operations hand sorting and binary search to the WqOSort
 * helpers. They work on the elements directly, or through an ascending permutation when the
 * elements must stay in place. The string array follows the typed arrays' growth rule but
 * allocates with new[], so each WqString is constructed and destroyed. WqResultIDArray keeps two
 * int arrays in step.
 */
#include "LibUnstructGrid/storage/WqOArray.h"

#include "LibUnstructGrid/storage/WqOSort.h"

#include <memory>
#include <unordered_set>

WqIntArray::WqIntArray(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8)
{
    // Capacity 1 with growBy 9: the second stored value grows the reported capacity to 1 + 9 = 10
    // (storage 16), so all eight values fit after one growth.
    if (Alloc(1, 9, true))
        m_data[0] = v1;
    for (int v : {v2, v3, v4, v5, v6, v7, v8})
        if (v != INT_MAX)
            Add(v);
}

bool WqIntArray::SetSequence(int n, int first)
{
    // A negative n fails; zero succeeds and changes nothing.
    if (n <= 0)
        return n == 0;
    if (m_capacity < n && !GrowTo(n))
        return false;
    // Adding through uint32_t wraps instead of overflowing a signed int: first = INT_MAX, i = 1
    // gives INT_MIN.
    for (int i = 0; i < n; ++i)
        m_data[i] = static_cast<int>(static_cast<uint32_t>(first) + static_cast<uint32_t>(i));
    // The count is only raised, never lowered: with count 5 and n = 3, elements 0..2 are rewritten
    // and elements 3..4 and the count stay.
    if (m_count < n)
        m_count = n;
    return true;
}

bool WqIntArray::RemoveValue(int value)
{
    // Compacts in place with a write index behind the read index, so the survivors keep their
    // order in one pass.
    int w = 0;
    for (int r = 0; r < m_count; ++r)
        if (m_data[r] != value)
            m_data[w++] = m_data[r];
    const bool found = w != m_count;
    m_count = w;
    return found;
}

int WqIntArray::Find(int value, int start, bool forward) const
{
    if (!m_data || m_count <= 0)
        return -1;
    // The start of -1 means the last element, which suits a backward scan; any other start outside
    // [0, count) finds nothing.
    if (start == -1)
        start = m_count - 1;
    if (start < 0 || start >= m_count)
        return -1;
    if (forward) {
        for (int i = start; i < m_count; ++i)
            if (m_data[i] == value)
                return i;
    } else {
        for (int i = start; i >= 0; --i)
            if (m_data[i] == value)
                return i;
    }
    return -1;
}

bool WqIntArray::AddUnique(int value, bool* added)
{
    if (added)
        *added = false;
    // A linear scan: a value already present returns true with *added false; false comes only from
    // a failed Add.
    if (Find(value, 0, true) >= 0)
        return true;
    if (!Add(value))
        return false;
    if (added)
        *added = true;
    return true;
}

bool WqIntArray::AddUniqueArray(const WqIntArray& other, bool* anyAdded)
{
    if (anyAdded)
        *anyAdded = false;
    const int n = other.m_count;
    if (n <= 0 || !other.m_data)
        return true;
    // Copy first: other may be this array.
    std::unique_ptr<int[]> values(new (std::nothrow) int[static_cast<size_t>(n)]);
    if (!values)
        return false;
    std::memcpy(values.get(), other.m_data, sizeof(int) * static_cast<size_t>(n));
    try {
        // A set of the values present keeps this linear in both sizes.
        std::unordered_set<int> present;
        // The set is seeded with this array's values, so duplicates inside other are appended
        // once: this {1, 2} plus other {2, 3, 3} appends a single 3. On a failed Add the values
        // appended so far stay.
        present.reserve(static_cast<size_t>(m_count) + static_cast<size_t>(n));
        for (int i = 0; i < m_count; ++i)
            present.insert(m_data[i]);
        for (int i = 0; i < n; ++i) {
            if (present.insert(values[i]).second) {
                if (!Add(values[i]))
                    return false;
                if (anyAdded)
                    *anyAdded = true;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool WqIntArray::InsertSorted(int value, bool* inserted, int* position)
{
    if (inserted)
        *inserted = false;
    int insertAt = 0;
    // A result >= 0 means the value is present and nothing is inserted; otherwise insertAt holds
    // the place the search reported. On an empty array insertAt stays 0.
    const int found = m_count > 0 ? WqBinarySearch(m_data, value, 0, m_count - 1, &insertAt) : -1;
    if (found >= 0) {
        if (position)
            *position = found;
        return true;
    }
    if (!InsertAt(insertAt, value))
        return false;
    if (inserted)
        *inserted = true;
    if (position)
        *position = insertAt;
    return true;
}

bool WqIntArray::AddSorted(int value)
{
    int insertAt = 0;
    // Only the place is used: the found index is ignored, so equal values may end up side by side.
    if (m_count > 0)
        WqBinarySearch(m_data, value, 0, m_count - 1, &insertAt);
    return InsertAt(insertAt, value);
}

int WqIntArray::GetFirstFreeValue(int value, bool isSorted) const
{
    if (!m_data || m_count <= 0)
        return value;
    std::unique_ptr<int[]> perm;
    if (!isSorted) {
        // An unsorted array is read through a sorted permutation, which is always built by sorting
        // and leaves the elements where they are.
        perm.reset(GetSortedIndex(false));
        if (!perm)
            return value;
    }
    auto at = [&](int p) { return perm ? m_data[perm[p]] : m_data[p]; };
    const int pos = perm ? WqBinarySearchIndexed(m_data, perm.get(), value, 0, m_count - 1)
                         : WqBinarySearch(m_data, value, 0, m_count - 1);
    // A value the array does not hold is itself free.
    if (pos < 0)
        return value;
    int candidate = value;
    // Walks upward from the found position, raising the candidate at each match. Repeats of an
    // already passed value are skipped, and the first larger value ends the walk. For {3, 4, 4, 6}
    // and value 3: 3 gives 4, 4 gives 5, the second 4 is skipped, and 6 ends the walk, returning
    // 5. An INT_MAX element also ends it, so the candidate never increments past INT_MAX.
    for (int p = pos; p < m_count; ++p) {
        const int v = at(p);
        if (v == INT_MAX)
            break;
        if (v == candidate)
            ++candidate;
        else if (v > candidate)
            break;
    }
    return candidate;
}

int* WqIntArray::GetSortedIndex(bool checkSorted) const
{
    if (m_count <= 0 || !m_data)
        return nullptr;
    int* index = new (std::nothrow) int[static_cast<size_t>(m_count)];
    if (!index)
        return nullptr;
    // When checkSorted finds the elements already ascending, the identity permutation replaces the
    // sort.
    if (checkSorted && WqIsSortedAscending(m_data, m_count))
        WqFillSequence(index, m_count);
    else
        WqSortIntIndex(m_data, index, m_count);
    return index;
}

bool WqIntArray::Intersect(const WqIntArray& other)
{
    // Intersecting with itself changes nothing.
    if (&other == this)
        return true;
    if (other.m_count <= 0 || !other.m_data) {
        m_count = 0;
        return true;
    }
    // One permutation of other serves a binary search per element, O(m log n) in all. Duplicates
    // in this array survive: {5, 1, 5, 7} with {5, 7} becomes {5, 5, 7}.
    std::unique_ptr<int[]> perm(other.GetSortedIndex(true));
    if (!perm)
        return false;
    int w = 0;
    for (int r = 0; r < m_count; ++r)
        if (WqBinarySearchIndexed(other.m_data, perm.get(), m_data[r], 0, other.m_count - 1) >= 0)
            m_data[w++] = m_data[r];
    m_count = w;
    return true;
}

bool WqIntArray::IsSorted() const
{
    return WqIsSortedAscending(m_data, m_count);
}

void WqIntArray::Sort(bool onlyIfUnsorted)
{
    if (m_count <= 0 || !m_data)
        return;
    if (onlyIfUnsorted && IsSorted())
        return;
    WqSortInts(m_data, m_count);
}

bool WqIntArray::RemoveDuplicates(bool isSorted)
{
    if (m_count < 1 || !m_data)
        return true;
    if (!isSorted)
        Sort(true);
    // After sorting, equal values are adjacent, so comparing each value with the last one kept is
    // enough. {3, 1, 3, 2} sorts to {1, 2, 3, 3} and reduces to {1, 2, 3} with capacity 4.
    int w = 1;
    for (int r = 1; r < m_count; ++r)
        if (m_data[r] != m_data[w - 1])
            m_data[w++] = m_data[r];
    if (w == m_count)
        return true;
    // Something was removed: a fresh buffer of the old count holds the distinct values.
    const int oldCount = m_count;
    // The fresh buffer is zeroed, so the slots past the new count read zero. It also gives an
    // external or shared array storage of its own. If it cannot be allocated, the old buffer is
    // kept with its leftover tail and only the count shrinks.
    int* p = AllocZeroed(oldCount);
    if (p) {
        std::memcpy(p, m_data, sizeof(int) * static_cast<size_t>(w));
        ReleaseStorage();
        m_data = p;
        m_allocated = oldCount;
        m_capacity = oldCount;
    }
    m_count = w;
    m_growBy = -1;
    return true;
}

int WqIntArray::Sum(int start, int n, bool checkUndefined) const
{
    // A start outside [0, count) sums to 0; n is clamped to the elements that remain.
    if (m_count <= 0 || !m_data || start < 0 || start >= m_count)
        return 0;
    if (n < 0 || n > m_count - start)
        n = m_count - start;
    // Accumulates in 64 bits: two elements of 2,000,000,000 give 4,000,000,000, returned as
    // -294,967,296.
    int64_t sum = 0;
    for (int i = start; i < start + n; ++i) {
        if (checkUndefined && m_data[i] == INT_MAX)
            return INT_MAX;
        sum += m_data[i];
    }
    // The sum is an int of the caller's: wrap as 32-bit arithmetic does.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(sum)));
}

bool WqIntArray::operator==(const WqIntArray& other) const
{
    // Only the counted elements are compared; capacity, growBy and the slots past the count do not
    // matter. Two empty arrays are equal even when their buffers are null.
    if (m_count != other.m_count)
        return false;
    if (m_count <= 0)
        return true;
    return std::memcmp(m_data, other.m_data, sizeof(int) * static_cast<size_t>(m_count)) == 0;
}

// ---------------------------------------------------------------------------------------------

bool WqRealArray::SetValuesFromFloats(const float* floats, int n, int start)
{
    // PrepareRange accepts n = 0, rejects a null source or a negative start, and grows to exactly
    // start + n when needed.
    if (!PrepareRange(n, start, floats != nullptr))
        return false;
    for (int i = 0; i < n; ++i)
        m_data[start + i] = static_cast<double>(floats[i]);
    return true;
}

bool WqRealArray::ConvertFloatUndefined()
{
    // The float marker widened to double: any value above it, such as a widened float marker,
    // becomes DBL_MAX. Values already at DBL_MAX are not counted as a change, and NaN compares
    // false and stays.
    const double limit = static_cast<double>(2.99e38f);
    bool changed = false;
    for (int i = 0; i < m_count; ++i) {
        if (m_data[i] > limit && m_data[i] != DBL_MAX) {
            m_data[i] = DBL_MAX;
            changed = true;
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------

WqIntArrayIndex::~WqIntArrayIndex()
{
    Drop();
}

void WqIntArrayIndex::Drop()
{
    // Only the wrapper goes here; the buffer it borrows is freed by the delete[] below.
    if (m_permutationArray) {
        // The array only borrows the permutation (external buffer): it never frees it.
        m_permutationArray->Free();
        delete m_permutationArray;
        m_permutationArray = nullptr;
    }
    delete[] m_permutation;
    m_permutation = nullptr;
    // Clearing the recorded count and buffer makes the next Find rebuild.
    m_builtCount = 0;
    m_builtData = nullptr;
}

void WqIntArrayIndex::SetArray(const WqIntArray* array)
{
    // The old permutation describes the previous array, so it is dropped before the switch.
    Drop();
    m_array = array;
}

bool WqIntArrayIndex::Build()
{
    Drop();
    if (!m_array || m_array->GetCapacity() <= 0 || !m_array->GetData())
        return false;
    const int capacity = m_array->GetCapacity();
    const int count = m_array->GetCount();
    // The permutation spans the whole capacity and starts as the identity, but only the first
    // count slots are sorted; searches use just those. An array with capacity but count 0 builds
    // successfully, and Find then returns -1.
    m_permutation = new (std::nothrow) int[static_cast<size_t>(capacity)];
    if (!m_permutation)
        return false;
    WqFillSequence(m_permutation, capacity);
    if (!WqIsSortedAscending(m_array->GetData(), count))
        WqSortIntIndex(m_array->GetData(), m_permutation, count);
    m_builtCount = count;
    // Only the count and the buffer address are recorded, so growth, reallocation or a count
    // change trigger a rebuild. An element rewritten in place changes neither, so the permutation
    // is kept.
    m_builtData = m_array->GetData();
    return true;
}

int WqIntArrayIndex::Find(int value)
{
    if (!m_array)
        return -1;
    if (!m_permutation || m_builtCount != m_array->GetCount() || m_builtData != m_array->GetData())
        Build();
    if (!m_permutation || m_builtCount <= 0)
        return -1;
    // The search runs over the permutation's order and maps back to the position in the indexed
    // array. For {30, 10, 20} the permutation is {1, 2, 0}, and Find(20) hits p = 1, returning 2.
    const int p =
        WqBinarySearchIndexed(m_array->GetData(), m_permutation, value, 0, m_builtCount - 1);
    return p >= 0 ? m_permutation[p] : -1;
}

const WqIntArray* WqIntArrayIndex::GetIndexArray()
{
    if (!m_permutation)
        return nullptr;
    if (!m_permutationArray) {
        m_permutationArray = new (std::nothrow) WqIntArray;
        if (!m_permutationArray)
            return nullptr;
        // The wrapper borrows the permutation and is recreated after each Drop, so it always shows
        // the current build.
        m_permutationArray->SetExternalData(m_permutation, m_builtCount);
    }
    return m_permutationArray;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The same widened float marker as in WqRealArray::ConvertFloatUndefined.
const double kFloatUndefinedLimit = static_cast<double>(2.99e38f);

double Component(const WqVector& v, int axis)
{
    // Any axis other than 0 or 1 reads z.
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

bool WqVectorArray::SetValuesFromFloats(const float* floats, int n, int start)
{
    if (!PrepareRange(n, start, floats != nullptr))
        return false;
    // The offsets are computed in 64 bits, since 3 * i overflows an int once i exceeds INT_MAX /
    // 3.
    for (int i = 0; i < n; ++i)
        m_data[start + i] = WqVector(floats[3 * static_cast<int64_t>(i)],
                                     floats[3 * static_cast<int64_t>(i) + 1],
                                     floats[3 * static_cast<int64_t>(i) + 2]);
    return true;
}

int WqVectorArray::FindUndefined(int start) const
{
    if (!m_data)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < m_count; ++i)
        for (int a = 0; a < 3; ++a)
            if (Component(m_data[i], a) > 1e308)
                return i;
    return -1;
}

bool WqVectorArray::ConvertFloatUndefined()
{
    bool changed = false;
    for (int i = 0; i < m_count; ++i) {
        WqVector& v = m_data[i];
        // One component past the marker makes the whole vector undefined; a vector already all
        // DBL_MAX is left alone and not counted.
        if (v.x > kFloatUndefinedLimit || v.y > kFloatUndefinedLimit || v.z > kFloatUndefinedLimit) {
            if (v.x != DBL_MAX || v.y != DBL_MAX || v.z != DBL_MAX) {
                v = WqVector(DBL_MAX, DBL_MAX, DBL_MAX);
                changed = true;
            }
        }
    }
    return changed;
}

bool WqVectorFloatArray::SetValuesFromArray(const WqVectorArray& source, int n, int start,
                                            int sourceStart)
{
    // The same checks as the typed SetValuesFromArray: a bad sourceStart or too large an n fails,
    // and n = -1 takes the rest of the source.
    if (sourceStart < 0 || sourceStart > source.GetCount())
        return false;
    if (n < 0)
        n = source.GetCount() - sourceStart;
    if (n > source.GetCount() - sourceStart)
        return false;
    if (n == 0)
        return true;
    if (!PrepareRange(n, start, true))
        return false;
    const WqVector* src = source.GetData() + sourceStart;
    for (int i = 0; i < n; ++i)
        m_data[start + i] = WqVectorFloat(static_cast<float>(src[i].x), static_cast<float>(src[i].y),
                                          static_cast<float>(src[i].z));
    return true;
}

bool WqVectorFloatArray::SetValuesFromDoubles(const double* doubles, int n, int start)
{
    if (!PrepareRange(n, start, doubles != nullptr))
        return false;
    for (int i = 0; i < n; ++i) {
        const double* d = doubles + 3 * static_cast<int64_t>(i);
        m_data[start + i] =
            WqVectorFloat(static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2]));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

WqString* NewStrings(int64_t n)
{
    // Rejects sizes outside (0, INT_MAX]; nothrow new yields null rather than throwing when memory
    // is short.
    if (n <= 0 || n > INT_MAX)
        return nullptr;
    return new (std::nothrow) WqString[static_cast<size_t>(n)];
}

} // namespace

WqStringArray::WqStringArray(const WqStringArray& other) : WqArray()
{
    *this = other;
}

WqStringArray& WqStringArray::operator=(const WqStringArray& other)
{
    if (&other == this)
        return *this;
    // Alloc reuses the buffer when the capacities already match; otherwise a failed allocation
    // leaves the target untouched. Every slot up to the capacity is assigned, not just the counted
    // ones.
    if (other.m_capacity < 1) {
        Free();
        return *this;
    }
    if (!Alloc(other.m_capacity, m_growBy, true))
        return *this;
    for (int i = 0; i < other.m_capacity; ++i)
        m_data[i] = other.m_data[i];
    m_count = other.m_count;
    return *this;
}

WqStringArray::~WqStringArray()
{
    ReleaseStorage();
}

void WqStringArray::ReleaseStorage()
{
    // delete[] runs each string's destructor; count and capacity are left to the caller.
    if (!m_external)
        delete[] m_data;
    m_data = nullptr;
    m_allocated = 0;
    m_external = false;
}

bool WqStringArray::Alloc(int n, int growBy, bool setCount)
{
    if (n < 0)
        n = 0;
    // When n equals the capacity, the buffer and the strings in it are kept; only the count and
    // growBy change.
    if (n != m_capacity) {
        WqString* p = nullptr;
        if (n > 0) {
            p = NewStrings(n);
            if (!p)
                return false;  // the array keeps what it had
        }
        ReleaseStorage();
        m_data = p;
        m_allocated = n;
    }
    m_capacity = n;
    m_growBy = growBy;
    m_count = setCount ? n : 0;
    return true;
}

bool WqStringArray::Resize(int n, int growBy, bool setCount)
{
    // The growBy is set before any allocation, so it sticks even when the allocation fails.
    m_growBy = growBy;
    if (n < 0)
        n = m_count;
    if (n == m_capacity) {
        if (setCount)
            m_count = m_capacity;
        return true;
    }
    if (n == 0) {
        Free();
        return true;
    }
    WqString* p = NewStrings(n);
    if (!p)
        return false;
    const int keep = m_capacity < n ? m_capacity : n;
    for (int i = 0; i < keep; ++i)
        p[i] = std::move(m_data[i]);
    ReleaseStorage();
    m_data = p;
    m_allocated = n;
    m_capacity = n;
    if (m_count > n)
        m_count = n;
    if (setCount)
        m_count = n;
    return true;
}

void WqStringArray::Free()
{
    ReleaseStorage();
    m_count = m_capacity = 0;
}

bool WqStringArray::GrowTo(int64_t newCapacity)
{
    if (newCapacity > INT_MAX)
        return false;
    if (newCapacity <= m_capacity)
        return true;
    if (!m_external && newCapacity <= m_allocated) {
        m_capacity = static_cast<int>(newCapacity);  // slack slots are null strings
        return true;
    }
    // Geometric growth by half the storage, with no 16-slot floor: 10 allocated slots and a need
    // of 11 give 15 slots and capacity 11. A failed large allocation is retried at the exact size.
    int64_t slots = static_cast<int64_t>(m_allocated) + m_allocated / 2;
    if (slots < newCapacity)
        slots = newCapacity;
    if (slots > INT_MAX)
        slots = INT_MAX;
    WqString* p = NewStrings(slots);
    if (!p && slots > newCapacity) {
        slots = newCapacity;
        p = NewStrings(slots);
    }
    if (!p)
        return false;
    // Moves the strings up to the capacity, not the count, so values stored past the count survive
    // growth.
    for (int i = 0; i < m_capacity; ++i)
        p[i] = std::move(m_data[i]);
    ReleaseStorage();
    m_data = p;
    m_allocated = static_cast<int>(slots);
    m_capacity = static_cast<int>(newCapacity);
    return true;
}

bool WqStringArray::SetAt(int index, const WqString& value)
{
    if (index < 0)
        return false;
    if (index >= m_capacity) {
        WqString copy(value);  // value may be an element of this array
        // An empty array has step max(0 / 8, 4) = 4, so SetAt(0) grows to capacity 4. Skipped
        // indices between the old count and index stay null strings.
        int step = GetGrowStep();
        if (step < 1)
            step = 1;
        if (!GrowTo(static_cast<int64_t>(index) + step))
            return false;
        m_data[index] = std::move(copy);
    } else {
        m_data[index] = value;
    }
    if (index >= m_count)
        m_count = index + 1;
    return true;
}

bool WqStringArray::AddArray(const WqStringArray& other)
{
    const int n = other.m_count;
    if (n <= 0)
        return true;
    const int64_t need = static_cast<int64_t>(m_count) + n;
    // Other may be this array. Its data is read after growth, and the target slots all lie past
    // the source slots, so nothing is overwritten before it is read.
    if (m_capacity < need && !GrowTo(need + GetGrowStep()))
        return false;
    for (int i = 0; i < n; ++i)
        m_data[m_count + i] = other.m_data[i];
    m_count += n;
    return true;
}

void WqStringArray::Remove(int start, int n)
{
    if (start < 0 || start >= m_count)
        return;
    if (n < 0 || n > m_count - start)
        n = m_count - start;
    if (n == 0)
        return;
    for (int i = start; i + n < m_count; ++i)
        m_data[i] = std::move(m_data[i + n]);
    // The vacated tail is reset to null strings, so slots past the count hold no stale text. {a,
    // b, c, d} after Remove(1, 2) is {a, d}.
    for (int i = m_count - n; i < m_count; ++i)
        m_data[i] = WqString();
    m_count -= n;
}

int WqStringArray::Find(const WqString& text, int start, bool caseSensitive) const
{
    if (!m_data)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < m_count; ++i) {
        if (caseSensitive ? m_data[i] == text : m_data[i].CompareNoCase(text, -1) == 0)
            return i;
    }
    return -1;
}

bool WqStringArray::IsSorted() const
{
    // Non-strict ascending: equal neighbours count as sorted.
    for (int i = 0; i + 1 < m_count; ++i)
        if (m_data[i] > m_data[i + 1])
            return false;
    return true;
}

void WqStringArray::Sort(bool onlyIfUnsorted)
{
    if (m_count <= 0 || !m_data)
        return;
    if (onlyIfUnsorted && IsSorted())
        return;
    WqSortStrings(m_data, m_count);
}

bool WqStringArray::operator==(const WqStringArray& other) const
{
    if (m_count != other.m_count)
        return false;
    for (int i = 0; i < m_count; ++i)
        if (m_data[i] != other.m_data[i])
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------

bool WqResultIDArray::Add(const WqResultID& id)
{
    if (!m_ids.Add(id.resultId))
        return false;
    if (!m_sections.Add(id.sectionId)) {
        // When the section cannot be added, the id just added is dropped so both arrays keep the
        // same count.
        m_ids.SetCount(m_ids.GetCount() - 1);
        return false;
    }
    return true;
}

int WqResultIDArray::Find(const WqResultID& id, int start) const
{
    const int n = m_ids.GetCount();
    // A start at or past the count finds nothing; a negative start is read as 0.
    if (n <= 0 || start >= n)
        return -1;
    if (start < 0)
        start = 0;
    const int* ids = m_ids.GetData();
    const int* sections = m_sections.GetData();
    for (int i = start; i < n; ++i)
        if (ids[i] == id.resultId && sections[i] == id.sectionId)
            return i;
    return -1;
}

bool WqResultIDArray::AddUnique(const WqResultID& id, bool* added)
{
    if (added)
        *added = false;
    if (Find(id, 0) >= 0)
        return true;
    if (!Add(id))
        return false;
    if (added)
        *added = true;
    return true;
}

bool WqResultIDArray::AddUniqueArray(const WqResultIDArray& other, bool* anyAdded)
{
    if (anyAdded)
        *anyAdded = false;
    // Every pair of this array is already present in it, so a self-merge adds nothing. Otherwise
    // each pair costs a linear Find, and a pair repeated within other is added once.
    if (&other == this)
        return true;
    for (int i = 0; i < other.GetCount(); ++i) {
        bool added = false;
        if (!AddUnique(other.GetAt(i), &added))
            return false;
        if (added && anyAdded)
            *anyAdded = true;
    }
    return true;
}

WqResultID WqResultIDArray::GetAt(int index) const
{
    // The pair (-1, -1) stands for any index outside [0, count).
    if (index < 0 || index >= m_ids.GetCount())
        return WqResultID(-1, -1);
    return WqResultID(m_ids[index], m_sections[index]);
}

void WqResultIDArray::Remove(int start, int n)
{
    // Both arrays lose the same range, so the pairs stay aligned.
    m_ids.Remove(start, n);
    m_sections.Remove(start, n);
}

void WqResultIDArray::Clear()
{
    m_ids.Free();
    m_sections.Free();
}

bool WqResultIDArray::operator==(const WqResultIDArray& other) const
{
    return m_ids == other.m_ids && m_sections == other.m_sections;
}
