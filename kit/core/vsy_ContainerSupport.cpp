/*
 * Helpers for the containers: a growth size for hash tables, a heap sort that carries a companion
 * int array with int or text keys, a case-blind equality test, and a bounded copy. Both sorts
 * share one template, and each swap moves a key and its companion together, so the pairs stay
 * matched.
 */
#include "kit/core/vsy_ContainerSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vsy_containers {

int HashGrowSize(int n)
{
    // Example: 10 gives 15, which is odd and kept; 11 gives 16, which becomes 17. 64 bits keep n +
    // n/2 from overflowing before the clamp.
    std::int64_t s = static_cast<std::int64_t>(n) + n / 2;
    if (s % 2 == 0)
        ++s;
    return s > INT_MAX ? INT_MAX : static_cast<int>(s);
}

namespace {

// Sorts both arrays by the keys with a heap sort (no allocation).
template <class K, class Less>
void HeapSort(int n, K* keys, int* companions, Less less)
{
    auto sift = [&](int root, int end) {
        for (;;) {
            // Sifts down a max-heap along the larger child, so taking the maximum off repeatedly
            // leaves the keys ascending.
            int child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && less(keys[child], keys[child + 1]))
                ++child;
            if (!less(keys[root], keys[child]))
                return;
            std::swap(keys[root], keys[child]);
            std::swap(companions[root], companions[child]);
            root = child;
        }
    };
    // Builds the heap from the last parent down to the root, then moves the largest remaining key
    // to the end on each pass.
    for (int i = n / 2 - 1; i >= 0; --i)
        sift(i, n);
    for (int end = n - 1; end > 0; --end) {
        std::swap(keys[0], keys[end]);
        std::swap(companions[0], companions[end]);
        sift(0, end);
    }
}

} // namespace

void SortIntWithInt(int n, int* keys, int* companions)
{
    HeapSort(n, keys, companions, [](int a, int b) { return a < b; });
}

void SortStringWithInt(int n, char** texts, int* companions)
{
    HeapSort(n, texts, companions, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

int StringCaseCmp(const char* a, const char* b)
{
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    for (;; ++a, ++b) {
        // Any difference returns 1, so the result tells equal from unequal but gives no order. The
        // terminator is checked only after the comparison, so both texts must end at the same
        // point.
        if (upper(static_cast<unsigned char>(*a)) != upper(static_cast<unsigned char>(*b)))
            return 1;
        if (*a == '\0')
            return 0;
    }
}

void StringCopyN(const char* text, char* buffer, int n)
{
    if (n <= 0)
        return;
    int i = 0;
    // Copies at most n - 1 bytes, so "hello" into a 4-byte buffer gives "hel".
    for (; i < n - 1 && text[i]; ++i)
        buffer[i] = text[i];
    buffer[i] = '\0';
}

} // namespace vsy_containers
