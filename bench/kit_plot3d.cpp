// bench-deps: kit_plot3d
//
// Generated PLOT3D grid and solution files (Fortran records with 4-byte markers, 4-byte
// reals): a block of k x k x m hexahedral cells (about n cells, bench/BenchDeck.h) cut into
// four blocks along its layers, each with its coordinates, and the solution of five
// variables per point. At each size (n/2 and n, default half a million and a million, or
// the sizes given), in a child process of its own: the PLOT3D library opens the grid (every
// block a part of hexahedra with its six face sets), every dataset is read, the solution is
// appended through the multiplexer and its three datasets (density, momentum, energy) are
// read from the file. The time per million cells and the kit's peak bytes per cell should
// stay flat from one size to the next (linear cost). No converter route reaches PLOT3D
// files: the kit's multiplexer is their only way in.
// Usage: bench_kit_plot3d [cells ...]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/plot3d/vdm_PLOT3DLib.h"

namespace {

struct Record
{
    std::FILE* f;
    std::vector<char> bytes;
    void add(const void* p) { bytes.insert(bytes.end(), static_cast<const char*>(p), static_cast<const char*>(p) + 4); }
    void word(std::int32_t w) { add(&w); }
    void real(float x) { add(&x); }
    void end()
    {
        const std::int32_t n = static_cast<std::int32_t>(bytes.size());
        std::fwrite(&n, 4, 1, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fwrite(&n, 4, 1, f);
        bytes.clear();
    }
};

// The layers of block q of four: [first, last] of the m + 1 point layers.
void Layers(const BenchBlock& b, int q, long long* first, long long* last)
{
    *first = b.m * q / 4;
    *last = b.m * (q + 1) / 4;
}

bool Write(const std::string& grid, const std::string& solution, const BenchBlock& b)
{
    std::FILE* g = std::fopen(grid.c_str(), "wb");
    std::FILE* s = std::fopen(solution.c_str(), "wb");
    if (!g || !s)
        return false;
    Record rg{g, {}}, rs{s, {}};
    rg.word(4), rg.end();
    rs.word(4), rs.end();
    for (int q = 0; q < 4; ++q) {
        long long z0 = 0, z1 = 0;
        Layers(b, q, &z0, &z1);
        for (Record* r : {&rg, &rs}) {
            r->word(static_cast<std::int32_t>(b.k + 1));
            r->word(static_cast<std::int32_t>(b.k + 1));
            r->word(static_cast<std::int32_t>(z1 - z0 + 1));
        }
    }
    rg.end();
    rs.end();
    for (int q = 0; q < 4; ++q) {
        long long z0 = 0, z1 = 0;
        Layers(b, q, &z0, &z1);
        for (int d = 0; d < 3; ++d)
            for (long long z = z0; z <= z1; ++z)
                for (long long y = 0; y <= b.k; ++y)
                    for (long long x = 0; x <= b.k; ++x)
                        rg.real(static_cast<float>(d == 0 ? 0.1 * x : d == 1 ? 0.1 * y : 0.25 * z));
        rg.end();
        rs.real(2.0f), rs.real(0.0f), rs.real(1e6f), rs.real(0.0f);
        rs.end();
        for (int v = 0; v < 5; ++v)
            for (long long z = z0; z <= z1; ++z)
                for (long long y = 0; y <= b.k; ++y)
                    for (long long x = 0; x <= b.k; ++x)
                        rs.real(static_cast<float>(v + 1e-3 * static_cast<double>((x + y + z) % 1000)));
        rs.end();
    }
    return std::fclose(g) == 0 && std::fclose(s) == 0;
}

struct Figures
{
    int ok = 0;
    double openSeconds = 0, readSeconds = 0, appendSeconds = 0, solutionSeconds = 0;
    std::size_t kitPeak = 0;
    int datasets = 0, nodes = 0, elements = 0;
};

Figures Run(const std::string& grid, const std::string& solution)
{
    using Clock = std::chrono::steady_clock;
    Figures f;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_PLOT3DLibPlexRegister();
    vdm_PLOT3DLib* lib = vdm_PLOT3DLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_PLOT3DLibDataFun(lib, df);
    auto t = Clock::now();
    vdm_DataFunOpen(df, 0, grid.c_str(), VDM_PLOT3DLIB_GRID);
    f.openSeconds = BenchSince(t);
    f.ok = vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumEntities(df, 1, &f.nodes);
    vdm_DataFunGetNumEntities(df, 4, &f.elements);
    int own = 0;
    vdm_DataFunGetNumDatasets(df, &own);
    t = Clock::now();
    f.ok = f.ok && BenchReadDatasets(df, 0, own);
    f.readSeconds = BenchSince(t);
    t = Clock::now();
    vdm_DataFunAppend(df, solution.c_str(), VDM_PLOT3DLIB_SOLUTION);
    f.appendSeconds = BenchSince(t);
    f.ok = f.ok && vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumDatasets(df, &f.datasets);
    t = Clock::now();
    f.ok = f.ok && f.datasets == own + 3 && BenchReadDatasets(df, own, f.datasets);
    f.solutionSeconds = BenchSince(t);
    f.kitPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_PLOT3DLibEnd(lib);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes) {
        BenchBlock b = BenchBlock::around(n);
        b.m = std::max(4LL, b.m);
        const std::string dir = BenchDeckFolder("bench_kit_plot3d");
        const std::string grid = dir + "/block.xyz", solution = dir + "/block.q";
        if (dir.empty() || !Write(grid, solution, b))
            return 1;
        if (BenchGenerateOnly()) {
            BenchGenerated(b.elements(), grid, "-append " + solution);
            continue;
        }
        const std::string loadBefore = BenchLoadText();
        Figures f;
        rusage usage {};
        const bool done = BenchInChild([&] { return Run(grid, solution); }, f, usage) && f.ok;
        const double e = static_cast<double>(f.elements > 0 ? f.elements : b.elements()), mb = 1e6,
                     perMillion = 1e6 / e;
        std::printf("%lldx%lldx%lld in 4 blocks = %d cells, %d nodes, grid %.1f MB, solution %.1f MB (load averages "
                    "%s before, %s after)\n",
                    b.k, b.k, b.m, f.elements, f.nodes, BenchFileBytes(grid) / mb, BenchFileBytes(solution) / mb,
                    loadBefore.c_str(), BenchLoadText().c_str());
        if (done)
            std::printf("  PLOT3D library: grid open %.2f s (%.2f s per million cells), %d grid datasets read in "
                        "%.2f s; solution appended in %.3f s, its 3 datasets read in %.2f s (%.2f s per million "
                        "cells); kit peak %.1f MB (%.0f B/cell), process peak %.1f MB\n",
                        f.openSeconds, f.openSeconds * perMillion, f.datasets - 3, f.readSeconds, f.appendSeconds,
                        f.solutionSeconds, f.solutionSeconds * perMillion, f.kitPeak / mb, f.kitPeak / e,
                        usage.ru_maxrss * 1024.0 / mb);
        else
            std::printf("  the PLOT3D library FAILED\n");
        std::fflush(stdout);
        BenchKeepOrRemove(dir);
        ok = ok && done;
    }
    return ok ? 0 : 1;
}
