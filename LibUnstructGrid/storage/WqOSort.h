#pragma once
// Ordering machinery of the grid library: a sort template that sorts values in place or an
// index permutation over them, the plain int quicksort used by the int array, a bubble sort
// for the few node numbers of a face, binary searches and block-allocated int hash buckets.
//
// The partition scheme, pivot choice and the 32-element insertion-sort threshold are fixed:
// callers (id conversion, neighbour search, readers) depend on the resulting order of equal
// keys. The recursion always descends into the smaller part of a partition and loops over the
// larger one, so the stack depth stays logarithmic even for adversarial id lists; the
// partitions, and therefore the order of ties, are the same as with a left-first recursion.

#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace wq_sort_detail {

// Ranges shorter than this many elements (high - low < 32) are insertion-sorted.
constexpr int kInsertionThreshold = 32;

// Ops supplies: Elem (what moves), Key (what is compared), Get/Set/Swap on positions,
// KeyAt(position), KeyOf(elem), Greater(a, b), Less(a, b).
template <class Ops>
void InsertionSort(Ops& ops, int low, int high)
{
    for (int k = low + 1; k <= high; ++k) {
        typename Ops::Elem key = ops.Get(k);
        int j = k;
        while (j > low && ops.Greater(ops.KeyAt(j - 1), ops.KeyOf(key))) {
            ops.Set(j, ops.Get(j - 1));
            --j;
        }
        ops.Set(j, std::move(key));
    }
}

// Hoare partition with the middle element as pivot; returns the split s: [low, s] holds no
// element greater than the pivot, [s + 1, high] none smaller.
template <class Ops>
int Partition(Ops& ops, int low, int high)
{
    const typename Ops::Key pivot = ops.KeyAt(low + (high - low) / 2);
    int i = high + 1;
    int j = low - 1;
    for (;;) {
        do {
            --i;
        } while (ops.Greater(ops.KeyAt(i), pivot));
        do {
            ++j;
        } while (ops.Less(ops.KeyAt(j), pivot));
        if (j >= i)
            return i;
        ops.Swap(i, j);
    }
}

template <class Ops>
void QuickSort(Ops& ops, int low, int high)
{
    while (low < high) {
        if (high - low < kInsertionThreshold) {
            InsertionSort(ops, low, high);
            return;
        }
        const int c = Partition(ops, low, high);
        // Recurse into the smaller side, iterate over the larger one.
        if (c - low < high - c) {
            if (low < c)
                QuickSort(ops, low, c);
            low = c + 1;
        } else {
            if (c + 1 < high)
                QuickSort(ops, c + 1, high);
            high = c;
        }
    }
}

template <class Ops>
void Sort(Ops& ops, int n)
{
    if (n < 2)
        return;
    QuickSort(ops, 0, n - 1);
}

// Direct sort of values with a comparator object.
template <class T, class Cmp>
struct DirectOps {
    using Elem = T;
    using Key = T;
    T* a;
    const Cmp& cmp;
    // Elements are moved, not copied: string sorts then cost no allocation per move.
    T&& Get(int i) { return std::move(a[i]); }
    void Set(int i, T&& v) { a[i] = std::move(v); }
    void Swap(int i, int j) { std::swap(a[i], a[j]); }
    const T& KeyAt(int i) const { return a[i]; }
    const T& KeyOf(const T& e) const { return e; }
    bool Greater(const T& x, const T& y) const { return cmp.Greater(x, y); }
    bool Less(const T& x, const T& y) const { return cmp.Less(x, y); }
};

// Index sort: the permutation moves, the keys are compared through it.
template <class T, class Cmp>
struct IndexOps {
    using Elem = int;
    using Key = T;
    const T* keys;
    int* index;
    const Cmp& cmp;
    int Get(int i) const { return index[i]; }
    void Set(int i, int v) { index[i] = v; }
    void Swap(int i, int j) { std::swap(index[i], index[j]); }
    const T& KeyAt(int i) const { return keys[index[i]]; }
    const T& KeyOf(int e) const { return keys[e]; }
    bool Greater(const T& x, const T& y) const { return cmp.Greater(x, y); }
    bool Less(const T& x, const T& y) const { return cmp.Less(x, y); }
};

struct IntCompare {
    bool Greater(int a, int b) const { return a > b; }
    bool Less(int a, int b) const { return a < b; }
};

} // namespace wq_sort_detail

// The sort template, instantiated for int, WqString and WqVector. IsGreater / IsLess decide
// the order; the vector form compares the components in the axis order.
template <class T>
class WqSorterTemplate {
public:
    WqSorterTemplate() = default;
    virtual ~WqSorterTemplate()
    {
        m_values = nullptr;
        m_keys = nullptr;
        m_index = nullptr;
    }

    virtual bool IsGreater(const T& a, const T& b) const { return a > b; }
    virtual bool IsLess(const T& a, const T& b) const { return a < b; }

    void SetAxisOrder(int first, int second, int third)
    {
        m_axisOrder[0] = first;
        m_axisOrder[1] = second;
        m_axisOrder[2] = third;
    }
    const int* GetAxisOrder() const { return m_axisOrder; }

    // Sorts n values ascending in place.
    void SortValues(T* values, int n)
    {
        if (!values || n < 2)
            return;
        m_values = values;
        m_keys = nullptr;
        m_index = nullptr;
        Adapter cmp{this};
        wq_sort_detail::DirectOps<T, Adapter> ops{values, cmp};
        wq_sort_detail::Sort(ops, n);
        m_values = nullptr;
    }

    // Reorders the permutation index[0 .. n-1] so that keys[index[i]] ascend; the keys do not
    // move. The caller fills index (usually with 0 .. n-1) first.
    void SortIndex(const T* keys, int* index, int n)
    {
        if (!keys || !index || n < 2)
            return;
        m_values = nullptr;
        m_keys = keys;
        m_index = index;
        Adapter cmp{this};
        wq_sort_detail::IndexOps<T, Adapter> ops{keys, index, cmp};
        wq_sort_detail::Sort(ops, n);
        m_keys = nullptr;
        m_index = nullptr;
    }

protected:
    struct Adapter {
        const WqSorterTemplate* s;
        bool Greater(const T& a, const T& b) const { return s->IsGreater(a, b); }
        bool Less(const T& a, const T& b) const { return s->IsLess(a, b); }
    };

    T* m_values = nullptr;
    const T* m_keys = nullptr;
    int* m_index = nullptr;
    int m_axisOrder[3] = {0, 1, 2};
};

// Vectors compare lexicographically over the components in the axis order; a NaN component
// decides "not ordered" at once.
template <>
inline bool WqSorterTemplate<WqVector>::IsGreater(const WqVector& a, const WqVector& b) const
{
    for (int k = 0; k < 3; ++k) {
        const int axis = m_axisOrder[k];
        const double ca = axis == 1 ? a.y : (axis == 2 ? a.z : a.x);
        const double cb = axis == 1 ? b.y : (axis == 2 ? b.z : b.x);
        if (std::isnan(ca) || std::isnan(cb))
            return false;
        if (ca != cb)
            return ca > cb;
    }
    return false;
}

// "a before b" is "b after a", NaN rule included.
template <>
inline bool WqSorterTemplate<WqVector>::IsLess(const WqVector& a, const WqVector& b) const
{
    return IsGreater(b, a);
}

// Sorts n ints ascending (median-of-three Hoare quicksort); nothing for n <= 0.
void WqSortInts(int* values, int n);
// Bubble sort for tiny groups (the three or four node numbers of a face).
void WqBubbleSortInts(int* values, int n);
// Fills index with 0 .. n-1 and orders it so that keys[index[i]] ascend.
void WqSortIntIndex(const int* keys, int* index, int n);
// Sorts n strings ascending in place.
void WqSortStrings(WqString* strings, int n);
// Fills index with 0 .. n-1 and orders it so that the vectors ascend lexicographically over
// the components taken in axisOrder (0 = x, 1 = y, 2 = z).
void WqSortVectorIndex(const WqVector* vectors, int* index, int n, const int axisOrder[3]);
// values[i] = i; returns n (0 for n <= 0).
int WqFillSequence(int* values, int n);
// True when no element is smaller than its predecessor (true for n <= 1).
bool WqIsSortedAscending(const int* values, int n);
// Searches ascending values[low .. high]; the index of an element equal to key or -1.
// insertPosition receives that index or where key would be inserted (0 for null values).
int WqBinarySearch(const int* values, int key, int low, int high, int* insertPosition = nullptr);
// The same search over values[index[low]] .. values[index[high]]; returns the position
// within index, or -1.
int WqBinarySearchIndexed(const int* values, const int* index, int key, int low, int high);

// One entry of WqIntHashBuckets: chains are walked directly by the users.
struct WqIntHashBucketNode {
    int value;
    WqIntHashBucketNode* next;
};

// A table of int entries chained into buckets; nodes come from blocks of 10000 so that
// millions of entries cost a handful of allocations. The most recently inserted entry of a
// bucket comes first in its chain.
class WqIntHashBuckets {
public:
    WqIntHashBuckets();
    ~WqIntHashBuckets();
    WqIntHashBuckets(const WqIntHashBuckets&) = delete;
    WqIntHashBuckets& operator=(const WqIntHashBuckets&) = delete;

    // Clears the table, allocates bucketCount empty chains and zeroed nodes for expected
    // entries. False (and an empty table) when memory is short or the arguments are negative.
    bool Init(int expected, int bucketCount);
    // Links value in front of the bucket's chain. More entries than prepared get new blocks;
    // false for a bucket out of range or when a new block cannot be allocated (the whole table
    // is then cleared).
    bool Insert(int bucket, int value);
    void Clear();

    WqIntHashBucketNode* GetHead(int bucket) const
    {
        return (bucket >= 0 && bucket < m_bucketCount && m_heads) ? m_heads[bucket] : nullptr;
    }
    int GetBucketCount() const { return m_bucketCount; }
    int GetNumUsed() const { return m_used; }
    int GetExpected() const { return m_expected; }
    int GetBlockSize() const { return m_blockSize; }
    int GetNumBlocks() const { return m_numBlocks; }
    // Nodes held by block b (the last block prepared by Init may be shorter).
    int GetBlockNodeCount(int b) const
    {
        return (b >= 0 && b < m_numBlocks) ? m_blockNodes[b] : 0;
    }

private:
    bool AppendBlock(int nodes);

    WqIntHashBucketNode** m_heads = nullptr;
    WqIntHashBucketNode** m_blocks = nullptr;  // owned buffers
    int* m_blockNodes = nullptr;               // nodes per block
    int m_numBlocks = 0;
    int m_blockCapacity = 0;
    int m_blockSize = 10000;
    int m_used = 0;
    int m_bucketCount = 0;
    int m_expected = 0;
    int m_curBlock = 0;  // block that receives the next node
    int m_curPos = 0;    // position in it
};
