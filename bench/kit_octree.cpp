// bench-deps: kit
// The reader kit's point octree at the size of large CFD meshes: a million (or argv[1])
// points inserted and each queried at its own position, as the CFD libraries match points
// between zones; argv[2] sets the threshold (8). Three clouds: uniform random points, a
// structured grid, and the grid with every point inserted twice (coincident points of zone
// interfaces). The ns/point columns should stay flat when n doubles; candidates is the mean
// number of ids a query gives; memory is the peak of the kit's blocks.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/maths/vsy_OctTree.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

long long g_sink = 0;

std::vector<double> Random(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> xyz(3 * static_cast<std::size_t>(n));
    for (double& v : xyz)
        v = u(rng);
    return xyz;
}

// A grid of about n points with edge k, in insertion order of its nodes.
std::vector<double> Grid(int n, int copies)
{
    const int k = static_cast<int>(std::cbrt(static_cast<double>(n) / copies) + 0.5);
    std::vector<double> xyz;
    xyz.reserve(3 * static_cast<std::size_t>(k) * k * k * copies);
    for (int c = 0; c < copies; ++c)
        for (int z = 0; z < k; ++z)
            for (int y = 0; y < k; ++y)
                for (int x = 0; x < k; ++x) {
                    xyz.push_back(x / double(k - 1));
                    xyz.push_back(y / double(k - 1));
                    xyz.push_back(z / double(k - 1));
                }
    return xyz;
}

void Run(const char* what, const std::vector<double>& xyz, int threshold)
{
    const int n = static_cast<int>(xyz.size() / 3);
    g_live = 0;
    g_peak = 0;
    const double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {1.0, 1.0, 1.0};
    auto t0 = Clock::now();
    vsy_OctTree* tree = vsy_OctTreeBegin();
    vsy_OctTreeDef(tree, lo, hi, threshold);
    for (int i = 0; i < n; ++i)
        vsy_OctTreeInsert(tree, i + 1, &xyz[3 * static_cast<std::size_t>(i)]);
    auto t1 = Clock::now();
    long long candidates = 0;
    for (int i = 0; i < n; ++i) {
        const double* p = &xyz[3 * static_cast<std::size_t>(i)];
        vsy_OctTreeRefInit(tree, p);
        int id = 0;
        for (vsy_OctTreeRefNext(tree, &id); id; vsy_OctTreeRefNext(tree, &id)) {
            const double* q = &xyz[3 * static_cast<std::size_t>(id - 1)];
            g_sink += q[0] == p[0] && q[1] == p[1] && q[2] == p[2];
            ++candidates;
        }
    }
    auto t2 = Clock::now();
    std::printf("%-12s %9d points  insert %7.1f ns  query %7.1f ns  candidates %5.1f  cells %9lld  memory %7.1f MB\n",
                what, n, NsPer(t0, t1, n), NsPer(t1, t2, n), static_cast<double>(candidates) / n,
                static_cast<long long>(tree->cellsused), g_peak / 1048576.0);
    vsy_OctTreeEnd(tree);
}

} // namespace

int main(int argc, char** argv)
{
    const int maxN = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int threshold = argc > 2 ? std::atoi(argv[2]) : 8;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    for (int n = maxN / 4; n <= maxN && n > 0; n *= 2) {
        Run("random", Random(n), threshold);
        Run("grid", Grid(n, 1), threshold);
        Run("grid twice", Grid(n, 2), threshold);
    }
    std::printf("(%lld)\n", g_sink % 7);
    return 0;
}
