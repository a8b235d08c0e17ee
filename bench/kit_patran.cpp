// bench-deps: kit_patran
//
// Generated Patran files: a neutral file of a block of k x k x m hexahedral cells (about n
// cells, bench/BenchDeck.h) with a force on every node of the top layer, and a nodal result
// file of three columns for every node. At each size (n/2 and n, default half a million and
// a million, or the sizes given), in a child process of its own: the Patran library opens
// the neutral file (two passes), every dataset is read, the nodal file is appended through
// the multiplexer and its dataset read from the file. The time per million cells and the
// kit's peak bytes per cell should stay flat from one size to the next (linear cost).
// Usage: bench_kit_patran [cells ...]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/patran/vdm_PatLib.h"

namespace {

bool Write(const std::string& neutral, const std::string& nodal, const BenchBlock& b)
{
    std::FILE* f = std::fopen(neutral.c_str(), "wb");
    std::FILE* r = std::fopen(nodal.c_str(), "wb");
    if (!f || !r)
        return false;
    const auto header = [&](int it, long long id, int iv, int kc, int n1 = 0) {
        std::fprintf(f, "%2d%8lld%8d%8d%8d%8d%8d%8d%8d\n", it, id, iv, kc, n1, 0, 0, 0, 0);
    };
    header(25, 0, 0, 1);
    std::fprintf(f, "BENCH BLOCK\n");
    header(26, 0, 0, 1);
    std::fprintf(f, "01-Jan-20 12:00:00 3.0\n");
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x) {
                header(1, b.node(x, y, z), 0, 2);
                std::fprintf(f, "%16.9E%16.9E%16.9E\n1G       6       0       0  000000\n", 0.1 * x, 0.1 * y,
                             0.25 * z);
            }
    long long e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x) {
                header(2, ++e, 8, 2);
                std::fprintf(f, "%8d%8d%8d%8d\n", 8, 0, 1, 0);
                const long long n[8] = {b.node(x, y, z),         b.node(x + 1, y, z),     b.node(x + 1, y + 1, z),
                                        b.node(x, y + 1, z),     b.node(x, y, z + 1),     b.node(x + 1, y, z + 1),
                                        b.node(x + 1, y + 1, z + 1), b.node(x, y + 1, z + 1)};
                for (long long id : n)
                    std::fprintf(f, "%8lld", id);
                std::fprintf(f, "\n");
            }
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x) {
            header(7, b.node(x, y, b.m), 1, 2);
            std::fprintf(f, "       0001000\n%16.9E\n", -1.0);
        }
    header(99, 0, 0, 1);
    std::fprintf(r, "BENCH DISPLACEMENTS\n%9lld%9lld%15.6E%9d%9d\nSUB 1\nSUB 2\n", b.nodes(), b.nodes(), 1.0, 1, 3);
    for (long long id = 1; id <= b.nodes(); ++id)
        std::fprintf(r, "%8lld%13.6E%13.6E%13.6E\n", id, 1e-3 * static_cast<double>(id % 1000), 0.0, -1.0);
    return std::fclose(f) == 0 && std::fclose(r) == 0;
}

struct Figures
{
    int ok = 0;
    double openSeconds = 0, readSeconds = 0, appendSeconds = 0, resultSeconds = 0;
    std::size_t kitPeak = 0;
    int datasets = 0, nodes = 0, elements = 0;
};

Figures Run(const std::string& neutral, const std::string& nodal)
{
    using Clock = std::chrono::steady_clock;
    Figures f;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_PatLibPlexRegister();
    vdm_PatLib* lib = vdm_PatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_PatLibDataFun(lib, df);
    auto t = Clock::now();
    vdm_DataFunOpen(df, 0, neutral.c_str(), VDM_PATLIB_NEUTRAL);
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
    vdm_DataFunAppend(df, nodal.c_str(), VDM_PATLIB_RESULT);
    f.appendSeconds = BenchSince(t);
    f.ok = f.ok && vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumDatasets(df, &f.datasets);
    t = Clock::now();
    f.ok = f.ok && f.datasets == own + 1 && BenchReadDatasets(df, own, f.datasets);
    f.resultSeconds = BenchSince(t);
    f.kitPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_PatLibEnd(lib);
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
        const BenchBlock b = BenchBlock::around(n);
        const std::string dir = BenchDeckFolder("bench_kit_patran");
        const std::string neutral = dir + "/block.out", nodal = dir + "/block.nod";
        if (dir.empty() || !Write(neutral, nodal, b))
            return 1;
        if (BenchGenerateOnly()) {
            BenchGenerated(b.elements(), neutral, "-append " + nodal);
            continue;
        }
        const std::string loadBefore = BenchLoadText();
        Figures f;
        rusage usage {};
        const bool done = BenchInChild([&] { return Run(neutral, nodal); }, f, usage) && f.ok;
        const double e = static_cast<double>(f.elements > 0 ? f.elements : b.elements()), mb = 1e6,
                     perMillion = 1e6 / e;
        std::printf("%lldx%lldx%lld = %d cells, %d nodes, neutral file %.1f MB, nodal file %.1f MB (load averages "
                    "%s before, %s after)\n",
                    b.k, b.k, b.m, f.elements, f.nodes, BenchFileBytes(neutral) / mb, BenchFileBytes(nodal) / mb,
                    loadBefore.c_str(), BenchLoadText().c_str());
        if (done)
            std::printf("  Patran library: neutral open %.2f s (%.2f s per million cells), %d datasets read in "
                        "%.2f s; nodal file appended in %.3f s, its dataset read in %.2f s; kit peak %.1f MB "
                        "(%.0f B/cell), process peak %.1f MB\n",
                        f.openSeconds, f.openSeconds * perMillion, f.datasets - 1, f.readSeconds, f.appendSeconds,
                        f.resultSeconds, f.kitPeak / mb, f.kitPeak / e, usage.ru_maxrss * 1024.0 / mb);
        else
            std::printf("  the Patran library FAILED\n");
        std::fflush(stdout);
        BenchKeepOrRemove(dir);
        ok = ok && done;
    }
    return ok ? 0 : 1;
}
