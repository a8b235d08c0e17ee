// bench-deps: kit
//
// The reader kit's load case on a generated skin of quadrilateral shells held in a
// connectivity: a pressure on every element's face (the way a deck reader fills a
// distributed load on a whole surface), a temperature at every node, reading every face
// back in face and in element order, ascending iteration, adding the case into another
// and clearing it. Two sizes (default 500^2 and 1000^2 elements: a quarter and one
// million); every phase should cost the same per load at both sizes, and the load case's
// own memory (counted through the kit's allocation hooks) should grow linearly.
// Usage: bench_kit_load_case [elements per edge] [elements per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchMemory.h"
#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Object.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

double g_sink = 0;

void Run(int n)
{
    const int s = n + 1;
    const int elems = n * n;
    const int nodes = s * s;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, nodes, elems);
    int list[4];
    for (int j = 0, e = 1; j < n; ++j)
        for (int i = 0; i < n; ++i, ++e) {
            const int a = 1 + i + s * j;
            list[0] = a, list[1] = a + 1, list[2] = a + 1 + s, list[3] = a + s;
            vis_ConnectSetTopology(c, e, VIS_SHAPE_QUAD, 0, 0, 0);
            vis_ConnectSetElemNode(c, e, list);
        }
    vis_GridFun* g = vis_GridFunBegin();
    vis_ConnectGridFun(c, g);
    const std::size_t mesh = g_live;

    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, g);
    const auto t0 = Clock::now();
    for (int e = 1; e <= elems; ++e) {
        const double p[4] = {1.0 * e, 1.0 * e, 1.0 * e, 1.0 * e};
        vis_LCaseSetDistdv(lc, 3, e, 1, 2, p);
    }
    const auto t1 = Clock::now();
    for (int v = 1; v <= nodes; ++v) {
        const double t[1] = {20.0 + v};
        vis_LCaseSetConcdv(lc, v, 4, t);
    }
    const auto t2 = Clock::now();
    const std::size_t loaded = g_live - mesh;
    double face[4], element[4];
    for (int e = 1; e <= elems; ++e) {
        vis_LCaseDistdv(lc, 3, e, 1, 2, 0, face);
        vis_LCaseDistdv(lc, 3, e, 1, 2, 1, element);
        g_sink += face[3] + element[0];
    }
    const auto t3 = Clock::now();
    vis_LCaseDistInitIter(lc, 3, 2);
    int e = 0, visited = 0;
    for (vis_LCaseDistNextIter(lc, 3, 2, &e); e != 0; vis_LCaseDistNextIter(lc, 3, 2, &e))
        ++visited;
    const auto t4 = Clock::now();
    vis_LCase* sum = vis_LCaseBegin();
    vis_LCaseSetObject(sum, VIS_OBJ_GRIDFUN, g);
    vis_LCaseSetParamd(sum, 1, 0.5);
    vis_LCaseAdd(sum, lc);
    const auto t5 = Clock::now();
    vis_LCaseClearDist(lc, 0);
    vis_LCaseClearConc(lc, 0);
    const auto t6 = Clock::now();
    int count = 0;
    std::int64_t values = 0;
    vis_LCaseDistNum(sum, 3, 2, &count, &values);
    const int errors = vsy_ObjectError(lc) + vsy_ObjectError(sum);
    const std::size_t peak = g_peak;
    vis_LCaseEnd(sum);
    vis_LCaseEnd(lc);
    vis_GridFunEnd(g);
    vis_ConnectEnd(c);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);

    std::printf("%9d elements %9d nodes  (errors %d, %d faces visited, %d faces and %lld values added)\n", elems,
                nodes, errors, visited, count, static_cast<long long>(values));
    std::printf("  set face loads     %7.1f ns/face   (%6.2f s)\n", NsPer(t0, t1, elems),
                std::chrono::duration<double>(t1 - t0).count());
    std::printf("  set node loads     %7.1f ns/node\n", NsPer(t1, t2, nodes));
    std::printf("  read both layouts  %7.1f ns/face\n", NsPer(t2, t3, elems));
    std::printf("  ascending walk     %7.1f ns/face\n", NsPer(t3, t4, elems));
    std::printf("  add into a case    %7.1f ns/load\n", NsPer(t4, t5, elems + nodes));
    std::printf("  clear              %7.1f ns/load\n", NsPer(t5, t6, elems + nodes));
    std::printf("  load case memory   %7.1f MiB = %5.1f bytes/load; peak with mesh %7.1f MiB\n",
                static_cast<double>(loaded) / (1 << 20), static_cast<double>(loaded) / (elems + nodes),
                static_cast<double>(peak) / (1 << 20));
}

} // namespace

int main(int argc, char** argv)
{
    const int a = argc > 1 ? std::atoi(argv[1]) : 500;
    const int b = argc > 2 ? std::atoi(argv[2]) : 1000;
    Run(a);
    Run(b);
    std::printf("peak resident memory (VmHWM): %ld KiB\n", BenchPeakKiB());
    return g_sink == 0.5 ? 1 : 0;
}
