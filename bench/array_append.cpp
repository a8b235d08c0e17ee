// bench-deps: LibUnstructGrid
// Appending n ints one by one to a WqIntArray must cost time linear in n: the reported
// capacity follows the library's growth rule (steps of at most 1024 elements), while the
// storage behind it grows geometrically. Prints the time per appended element for growing n;
// a flat column means linear cost. Also times WqRealArray::SetAt and AddArray appends.
#include "LibUnstructGrid/storage/WqOArray.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv)
{
    const int maxN = argc > 1 ? std::atoi(argv[1]) : 10000000;
    std::printf("%12s %12s %12s %10s %10s %12s\n", "n", "capacity", "slots", "int s", "ns/item",
                "real ns/item");
    for (int n = maxN / 16; n <= maxN && n > 0; n *= 2) {
        auto t0 = std::chrono::steady_clock::now();
        WqIntArray a;
        for (int i = 0; i < n; ++i)
            if (!a.Add(i)) {
                std::printf("append failed at %d\n", i);
                return 1;
            }
        auto t1 = std::chrono::steady_clock::now();
        WqRealArray r;
        for (int i = 0; i < n; ++i)
            r.SetAt(i, i * 0.5);
        auto t2 = std::chrono::steady_clock::now();
        long long check = a.Sum(0, -1, false) + static_cast<long long>(r[n - 1]);
        std::printf("%12d %12d %12d %10.3f %10.2f %12.2f   (%lld)\n", n, a.GetCapacity(),
                    a.GetAllocatedSlots(), Seconds(t0, t1), 1e9 * Seconds(t0, t1) / n,
                    1e9 * Seconds(t1, t2) / n, check % 1000);
        if (n == maxN)
            break;
        if (n > maxN / 2)
            n = maxN / 2;
    }
    // Appending chunks with AddArray follows the same rule.
    WqIntArray chunk;
    for (int i = 0; i < 100; ++i)
        chunk.Add(i);
    auto t0 = std::chrono::steady_clock::now();
    WqIntArray all;
    for (int i = 0; i < maxN / 100; ++i)
        all.AddArray(chunk);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("AddArray of %d chunks of 100: %.3f s, %.2f ns/item\n", maxN / 100, Seconds(t0, t1),
                1e9 * Seconds(t0, t1) / all.GetCount());
    return 0;
}
