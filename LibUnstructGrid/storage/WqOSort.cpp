/*
 * Implements the int, string and vector sort entry points, the binary searches and the
 * block-backed int hash buckets. Int arrays are sorted by a local median-of-three Hoare quicksort
 * that recurses into the smaller part, loops over the larger one and insertion-sorts short ranges
 * below the shared threshold, while index, string and vector sorts run through the wq_sort_detail
 * templates. WqIntHashBuckets keeps node blocks, per-block node counts and a fill cursor
 * (m_curBlock, m_curPos): Init prepares blocks for the expected count, Insert consumes them in
 * order and appends full-size blocks once they run out, and Clear frees every buffer and resets
 * all counters.
 */
#include "LibUnstructGrid/storage/WqOSort.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void InsertionSortInts(int* a, int low, int high)
{
    for (int k = low + 1; k <= high; ++k) {
        const int key = a[k];
        int j = k;
        // The strict > stops at an equal value, so equal keys keep their relative order within the
        // range.
        while (j > low && a[j - 1] > key) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = key;
    }
}

// Returns the middle value by comparisons only; for (3, 1, 2) the a < b test fails, a < c fails,
// and b < c picks c = 2.
int MedianOfThree(int a, int b, int c)
{
    if (a < b) {
        if (b < c)
            return b;
        return a < c ? c : a;
    }
    if (a < c)
        return a;
    return b < c ? c : b;
}

// Hoare partition around the median of the first, middle and last value. With at least 33
// elements one of the first and middle values is >= the pivot, so the split lies below high.
int PartitionInts(int* a, int low, int high)
{
    const int pivot = MedianOfThree(a[low], a[low + (high - low) / 2], a[high]);
    // Both cursors start one outside the range because each do-while steps before it compares.
    int i = high + 1;
    int j = low - 1;
    for (;;) {
        do {
            --i;
        } while (a[i] > pivot);
        do {
            ++j;
        } while (a[j] < pivot);
        // On return [low, i] holds nothing above the pivot and [i + 1, high] nothing below it; the
        // pivot value lies in the range, so neither scan runs past its end.
        if (j >= i)
            return i;
        const int t = a[i];
        a[i] = a[j];
        a[j] = t;
    }
}

void QuickSortInts(int* a, int low, int high)
{
    while (low < high) {
        // A difference below 32 means ranges of up to 32 elements go to the insertion sort.
        if (high - low < wq_sort_detail::kInsertionThreshold) {
            InsertionSortInts(a, low, high);
            return;
        }
        const int s = PartitionInts(a, low, high);
        // With low = 0, high = 99 and s = 20 the call sorts [0, 20] and the loop goes on with low
        // = 21, so each recursion at most halves the range.
        if (s - low < high - s) {
            if (low < s)
                QuickSortInts(a, low, s);
            low = s + 1;
        } else {
            if (s + 1 < high)
                QuickSortInts(a, s + 1, high);
            high = s;
        }
    }
}

} // namespace

void WqSortInts(int* values, int n)
{
    if (!values || n <= 1)
        return;
    QuickSortInts(values, 0, n - 1);
}

void WqBubbleSortInts(int* values, int n)
{
    if (!values || n <= 1)
        return;
    // Each pass carries the largest remaining value to end, so the scanned part shrinks by one; a
    // pass without a swap ends the sort early.
    int end = n - 1;
    bool swapped = true;
    while (swapped && end > 0) {
        swapped = false;
        for (int i = 0; i < end; ++i) {
            if (values[i] > values[i + 1]) {
                const int t = values[i];
                values[i] = values[i + 1];
                values[i + 1] = t;
                swapped = true;
            }
        }
        --end;
    }
}

void WqSortIntIndex(const int* keys, int* index, int n)
{
    if (!keys || !index || n <= 0)
        return;
    // Whatever the caller left in index is overwritten before sorting.
    WqFillSequence(index, n);
    // The int instance of the sort template compares with > and <; the same algorithm runs
    // here without the virtual calls.
    wq_sort_detail::IntCompare cmp;
    wq_sort_detail::IndexOps<int, wq_sort_detail::IntCompare> ops{keys, index, cmp};
    wq_sort_detail::Sort(ops, n);
}

void WqSortStrings(WqString* strings, int n)
{
    if (!strings || n <= 1)
        return;
    WqSorterTemplate<WqString> sorter;
    sorter.SortValues(strings, n);
}

void WqSortVectorIndex(const WqVector* vectors, int* index, int n, const int axisOrder[3])
{
    if (!vectors || !index || n <= 0)
        return;
    WqFillSequence(index, n);
    WqSorterTemplate<WqVector> sorter;
    // A null axisOrder keeps the sorter's default order x, y, z.
    if (axisOrder)
        sorter.SetAxisOrder(axisOrder[0], axisOrder[1], axisOrder[2]);
    sorter.SortIndex(vectors, index, n);
}

int WqFillSequence(int* values, int n)
{
    if (!values || n <= 0)
        return 0;
    for (int i = 0; i < n; ++i)
        values[i] = i;
    return n;
}

bool WqIsSortedAscending(const int* values, int n)
{
    if (!values || n <= 1)
        return true;
    for (int i = 1; i < n; ++i)
        if (values[i] < values[i - 1])
            return false;
    return true;
}

int WqBinarySearch(const int* values, int key, int low, int high, int* insertPosition)
{
    if (!values) {
        if (insertPosition)
            *insertPosition = 0;
        return -1;
    }
    while (high >= low) {
        if (low == high) {
            if (values[low] == key) {
                if (insertPosition)
                    *insertPosition = low;
                return low;
            }
            if (insertPosition)
                *insertPosition = key > values[low] ? low + 1 : low;
            return -1;
        }
        const int mid = low + (high - low) / 2;
        const int v = values[mid];
        if (v == key) {
            if (insertPosition)
                *insertPosition = mid;
            return mid;
        }
        if (key < v)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // The loop ends here only when high has dropped below low, for an empty range or after high =
    // mid - 1, and low is then the insert position.
    if (insertPosition)
        *insertPosition = low;
    return -1;
}

// The result is a position within index, not within values.
int WqBinarySearchIndexed(const int* values, const int* index, int key, int low, int high)
{
    if (!values || !index)
        return -1;
    while (high >= low) {
        if (low == high)
            return values[index[low]] == key ? low : -1;
        const int mid = low + (high - low) / 2;
        const int v = values[index[mid]];
        if (v == key)
            return mid;
        if (key < v)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

WqIntHashBuckets::WqIntHashBuckets() = default;

WqIntHashBuckets::~WqIntHashBuckets()
{
    Clear();
}

void WqIntHashBuckets::Clear()
{
    // Each block is freed before the block table that holds its pointer.
    for (int b = 0; b < m_numBlocks; ++b)
        std::free(m_blocks[b]);
    std::free(m_blocks);
    std::free(m_blockNodes);
    std::free(m_heads);
    m_blocks = nullptr;
    m_blockNodes = nullptr;
    m_heads = nullptr;
    m_numBlocks = 0;
    m_blockCapacity = 0;
    m_used = 0;
    m_bucketCount = 0;
    m_expected = 0;
    m_curBlock = 0;
    m_curPos = 0;
}

bool WqIntHashBuckets::AppendBlock(int nodes)
{
    if (m_numBlocks == m_blockCapacity) {
        // The block table grows from 4 slots by doubling.
        const int cap = m_blockCapacity < 4 ? 4 : m_blockCapacity * 2;
        auto* blocks = static_cast<WqIntHashBucketNode**>(
            std::realloc(m_blocks, sizeof(WqIntHashBucketNode*) * static_cast<size_t>(cap)));
        if (!blocks)
            return false;
        // m_blocks is stored before the second realloc, so the grown table is kept even if the
        // count array cannot grow.
        m_blocks = blocks;
        auto* counts =
            static_cast<int*>(std::realloc(m_blockNodes, sizeof(int) * static_cast<size_t>(cap)));
        if (!counts)
            return false;
        m_blockNodes = counts;
        m_blockCapacity = cap;
    }
    auto* block = static_cast<WqIntHashBucketNode*>(
        std::calloc(static_cast<size_t>(nodes), sizeof(WqIntHashBucketNode)));
    if (!block)
        return false;
    m_blocks[m_numBlocks] = block;
    m_blockNodes[m_numBlocks] = nodes;
    ++m_numBlocks;
    return true;
}

bool WqIntHashBuckets::Init(int expected, int bucketCount)
{
    Clear();
    if (expected < 0 || bucketCount < 0)
        return false;
    if (bucketCount > 0) {
        m_heads = static_cast<WqIntHashBucketNode**>(
            std::calloc(static_cast<size_t>(bucketCount), sizeof(WqIntHashBucketNode*)));
        if (!m_heads)
            return false;
    }
    m_bucketCount = bucketCount;
    m_expected = expected;
    if (expected > 0) {
        // For expected = 25000 and blocks of 10000 this prepares two full blocks plus one of 24999
        // % 10000 + 1 = 5000 nodes; for exactly 10000 it prepares one block of 10000.
        const int fullBlocks = (expected - 1) / m_blockSize;
        for (int b = 0; b < fullBlocks; ++b) {
            if (!AppendBlock(m_blockSize)) {
                Clear();
                return false;
            }
        }
        if (!AppendBlock((expected - 1) % m_blockSize + 1)) {
            Clear();
            return false;
        }
    }
    return true;
}

bool WqIntHashBuckets::Insert(int bucket, int value)
{
    if (bucket < 0 || bucket >= m_bucketCount || !m_heads)
        return false;
    // Move to the next block when the current one is full; blocks prepared by Init may be
    // shorter than blockSize, so the fill position is tracked per block.
    while (m_curBlock < m_numBlocks && m_curPos >= m_blockNodes[m_curBlock]) {
        ++m_curBlock;
        m_curPos = 0;
    }
    // The while above ends here once every block is full, and also when Init prepared none.
    if (m_curBlock == m_numBlocks) {
        if (!AppendBlock(m_blockSize)) {
            // Clear frees the heads as well, so entries inserted earlier are gone and later Insert
            // calls fail until Init runs again.
            Clear();
            return false;
        }
        m_curPos = 0;
    }
    WqIntHashBucketNode* node = &m_blocks[m_curBlock][m_curPos++];
    node->value = value;
    // The new node is linked in front, so a chain lists its bucket's entries newest first.
    node->next = m_heads[bucket];
    m_heads[bucket] = node;
    ++m_used;
    return true;
}
