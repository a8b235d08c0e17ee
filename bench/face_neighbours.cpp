// bench-deps: LibUnstructGrid
//
// Face neighbours of a generated block of hexahedra (default 100 x 100 x 100, one million
// cells): time on one thread and on all cores, and the peak resident memory.
// Usage: bench_face_neighbours [cells per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <tbb/global_control.h>
#include <tbb/info.h>

#include "LibUnstructGrid/fem/WqODataFEMElements.h"

namespace
{
// Builds n^3 hexahedra on an (n+1)^3 node lattice with zero-based node index i + s * (j + s * k);
// the one reference from AddRef is dropped by Run.
WqDataFEMElements* MakeBlock(int n)
{
    const int count = n * n * n;
    WqDataFEMElements* p = new WqDataFEMElements;
    p->AddRef();
    p->Allocate(count, count * 8, false, false, false, 0, true);
    p->SetSingleElementType(9);
    int* nodes = p->GetNodeIndices().GetData();
    const int s = n + 1;
    int e = 0;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i, ++e)
            {
                // Every cell has eight nodes, so cell e starts at offset 8e.
                p->SetElementStart(e, e * 8);
                int* c = nodes + e * 8;
                // For n = 2 (s = 3) cell (1,1,1) has base 13 and corners 13, 14, 17, 16, 22, 23,
                // 26, 25: the bottom face, then the same face one layer up.
                const int base = i + s * (j + s * k);
                c[0] = base;
                c[1] = base + 1;
                c[2] = base + 1 + s;
                c[3] = base + s;
                c[4] = base + s * s;
                c[5] = base + 1 + s * s;
                c[6] = base + 1 + s + s * s;
                c[7] = base + s + s * s;
            }
    return p;
}

// Peak resident memory from the Linux VmHWM line, in KiB; -1 when the line is absent.
long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Each run builds its own block, so the second run cannot reuse neighbours found by the first;
// only ComputeNeighbourInformation is timed. Skin faces are the entries below zero.
double Run(int n, int threads, long& skinFaces)
{
    WqDataFEMElements* block = MakeBlock(n);
    const auto t0 = std::chrono::steady_clock::now();
    {
        // The cap on TBB parallelism holds only inside this scope.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
        block->ComputeNeighbourInformation();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const WqIntArray* nb = block->GetFaceNeighbours();
    skinFaces = 0;
    for (int f = 0; f < nb->GetCount(); ++f)
        if ((*nb)[f] < 0)
            ++skinFaces;
    block->Release();
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    // The node-index array holds 8n^3 ints; at 600 that is 1,728,000,000.
    if (n < 1 || n > 600)
    {
        std::fprintf(stderr, "cells per edge must be 1 to 600\n");
        return 2;
    }
    const int cores = tbb::info::default_concurrency();
    std::printf("block: %d^3 = %lld hexahedra, %lld faces\n", n, (long long)n * n * n, 6LL * n * n * n);
    const long before = PeakKiB();
    long skin1 = 0, skinN = 0;
    const double t1 = Run(n, 1, skin1);
    const double tN = Run(n, cores, skinN);
    std::printf("1 thread:   %.3f s\n", t1);
    std::printf("%d threads: %.3f s (speed-up %.2f)\n", cores, tN, tN > 0 ? t1 / tN : 0.0);
    // The block's six sides each have n^2 faces, so 6n^2 faces have no neighbour; the exit code is
    // 0 only when both runs agree and hit that count.
    std::printf("skin faces: %ld (expected %lld)%s\n", skinN, 6LL * n * n, skin1 == skinN ? "" : "  MISMATCH");
    std::printf("peak memory (VmHWM): %ld KiB (%ld KiB before the runs)\n", PeakKiB(), before);
    return skin1 == skinN && skinN == 6L * n * n ? 0 : 1;
}
