// bench-deps: kit
//
// Skins of generated blocks of hexahedra through the reader kit's connectivity, the way a
// format library takes a model's skin: the kernel, exact face matching (parameter 27), the
// free faces (face operation 1), every face once (operation 0), the free edges of the skin
// as a face set (edge operation 1: none on a closed block) and its feature edges (edge
// operation 3: the block's outline). Two sizes (default 100^3 and 126^3 cells: one and two
// million); every phase should cost the same per element at both sizes, and the peak of the
// kit's allocations (counted through its allocation hooks) should grow linearly.
// Usage: bench_kit_skin [cells per edge] [cells per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchMemory.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void Run(int n)
{
    const int s = n + 1;
    const int elems = n * n * n;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, s * s * s, elems);
    int list[8];
    for (int k = 0, e = 1; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i, ++e) {
                const int a = 1 + i + s * (j + s * k);
                list[0] = a, list[1] = a + 1, list[2] = a + 1 + s, list[3] = a + s;
                for (int m = 0; m < 4; ++m)
                    list[m + 4] = list[m] + s * s;
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
                vis_ConnectSetElemNode(c, e, list);
            }
    for (int k = 0, v = 1; k < s; ++k)
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i, ++v) {
                const double x[3] = {0.5 * i, 0.5 * j, 0.5 * k};
                vis_ConnectSetCoordsdv(c, v, x);
            }
    const std::size_t modelBytes = g_live;
    vis_ConnectSetParami(c, VIS_CONNECT_FACEMATCH, 1);

    const auto t0 = Clock::now();
    vis_ConnectKernel(c);
    const auto t1 = Clock::now();
    vis_Group* skin = vis_GroupBegin();
    vis_GroupDef(skin, elems, 4, 3);
    vis_ConnectFaceGroup(c, 1, nullptr, skin);
    const auto t2 = Clock::now();
    vis_Group* all = vis_GroupBegin();
    vis_GroupDef(all, elems, 4, 3);
    vis_ConnectFaceGroup(c, 0, nullptr, all);
    const auto t3 = Clock::now();
    vis_Group* free = vis_GroupBegin();
    vis_GroupDef(free, elems, 4, 2);
    vis_ConnectEdgeGroup(c, 1, skin, free);
    const auto t4 = Clock::now();
    vis_Group* features = vis_GroupBegin();
    vis_GroupDef(features, elems, 4, 2);
    vis_ConnectEdgeGroup(c, 3, skin, features);
    const auto t5 = Clock::now();

    int skinElems = 0, skinFaces = 0, allElems = 0, allFaces = 0, freeElems = 0, freeEdges = 0, featElems = 0,
        featEdges = 0;
    vis_GroupCount(skin, &skinElems, &skinFaces);
    vis_GroupCount(all, &allElems, &allFaces);
    vis_GroupCount(free, &freeElems, &freeEdges);
    vis_GroupCount(features, &featElems, &featEdges);
    const int errors = vis_ConnectError(c);
    const std::size_t peak = g_peak;
    vis_GroupEnd(skin);
    vis_GroupEnd(all);
    vis_GroupEnd(free);
    vis_GroupEnd(features);
    vis_ConnectEnd(c);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);

    const long long skinCells = 6LL * n * n;
    std::printf("%9d elements: skin %d faces (expected %lld), all %d faces (expected %lld), free edges %d, "
                "feature edges %d (expected %d), errors %d\n",
                elems, skinFaces, skinCells, allFaces, 3LL * n * n * (n + 1), freeEdges, featEdges, 12 * n, errors);
    std::printf("  kernel            %7.1f ns/element   (%6.2f s)\n", NsPer(t0, t1, elems), Seconds(t0, t1));
    std::printf("  skin (faces 1)    %7.1f ns/element   (%6.2f s)\n", NsPer(t1, t2, elems), Seconds(t1, t2));
    std::printf("  all faces (0)     %7.1f ns/element   (%6.2f s)\n", NsPer(t2, t3, elems), Seconds(t2, t3));
    std::printf("  skin free edges   %7.1f ns/skin face (%6.2f s)\n", NsPer(t3, t4, skinCells), Seconds(t3, t4));
    std::printf("  skin features     %7.1f ns/skin face (%6.2f s)\n", NsPer(t4, t5, skinCells), Seconds(t4, t5));
    std::printf("  kit memory: model %6.1f MiB, peak %6.1f MiB = %5.1f bytes/element\n",
                static_cast<double>(modelBytes) / (1 << 20), static_cast<double>(peak) / (1 << 20),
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
    return 0;
}
