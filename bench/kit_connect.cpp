// bench-deps: kit
//
// The reader kit's connectivity on generated blocks of hexahedra, built the way a format
// library builds one: element by element without declared counts (topology, node list,
// user id and part id each), then node coordinates and ids, the kernel, every face
// neighbour and id lookups. Two sizes (default 100^3 and 126^3 cells: one and two
// million); every phase should cost the same per element at both sizes, and the peak of
// the kit's allocations (counted through its allocation hooks) should grow linearly.
// Usage: bench_kit_connect [cells per edge] [cells per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchMemory.h"
#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

long long g_sink = 0;

void Run(int n)
{
    const int s = n + 1;
    const int elems = n * n * n;
    const int nodes = s * s * s;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, 4);

    const auto t0 = Clock::now();
    int list[8];
    for (int k = 0, e = 1; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i, ++e) {
                const int a = 1 + i + s * (j + s * k);
                list[0] = a, list[1] = a + 1, list[2] = a + 1 + s, list[3] = a + s;
                for (int m = 0; m < 4; ++m)
                    list[m + 4] = list[m] + s * s;
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
                vis_ConnectSetElemNode(c, e, list);
                vis_ConnectSetElemAssoc(c, 10, e, 7 * e + 3);
                vis_ConnectSetElemAssoc(c, 3, e, 1 + k * 4 / n);
            }
        }
    }
    const auto t1 = Clock::now();
    for (int k = 0, v = 1; k < s; ++k)
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i, ++v) {
                const double x[3] = {0.5 * i, 0.5 * j, 0.5 * k};
                vis_ConnectSetCoordsdv(c, v, x);
                vis_ConnectSetNodeAssoc(c, 10, v, 2 * v);
            }
    const auto t2 = Clock::now();
    vis_ConnectKernel(c);
    const auto t3 = Clock::now();
    int found = 0, nb[16];
    for (int e = 1; e <= elems; ++e)
        for (int f = 1; f <= 6; ++f) {
            int m = 0;
            vis_ConnectElemAdj(c, 3, e, f, &m, nb);
            found += m;
        }
    const auto t4 = Clock::now();
    for (int e = 1; e <= elems; e += 3) {
        int index = 0;
        vis_ConnectElemIndex(c, 7 * e + 3, &index);
        g_sink += index;
    }
    const auto t5 = Clock::now();
    const int errors = vis_ConnectError(c);
    std::int64_t total = 0;
    vis_ConnectLngElemNode(c, &total);
    const std::size_t peak = g_peak;
    vis_ConnectEnd(c);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);

    std::printf("%9d elements %9d nodes  (errors %d, %lld node entries, %d face neighbours)\n", elems, nodes,
                errors, static_cast<long long>(total), found);
    std::printf("  build elements  %7.1f ns/element   (%6.2f s)\n", NsPer(t0, t1, elems),
                std::chrono::duration<double>(t1 - t0).count());
    std::printf("  set nodes       %7.1f ns/node\n", NsPer(t1, t2, nodes));
    std::printf("  kernel          %7.1f ns/element\n", NsPer(t2, t3, elems));
    std::printf("  face neighbours %7.1f ns/face\n", NsPer(t3, t4, 6LL * elems));
    std::printf("  id lookups      %7.1f ns/lookup (lookup built on the first)\n", NsPer(t4, t5, elems / 3 + 1));
    std::printf("  peak kit memory %7.1f MiB = %5.1f bytes/element\n", static_cast<double>(peak) / (1 << 20),
                static_cast<double>(peak) / elems);
}

} // namespace

int main(int argc, char** argv)
{
    const int a = argc > 1 ? std::atoi(argv[1]) : 100;
    const int b = argc > 2 ? std::atoi(argv[2]) : 126;
    Run(a);
    Run(b);
    std::printf("peak resident memory (VmHWM): %ld KiB\n", BenchPeakKiB());
    return static_cast<int>(g_sink & 0);
}
