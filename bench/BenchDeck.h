#pragma once
// What the benchmarks of input decks share: a block of k x k x m hexahedra (about n
// elements), written as a deck by the benchmark's own writer, is run in child processes of its
// own at each size (BenchDeckMeasure)
//   - through the deck's format library alone: the open (every pass over the deck and the
//     model's datasets) and the read of every dataset, with the kit's allocations counted
//     through its hooks;
//   - through the converter's own entry (compiled in as quendorMain), converting the deck to a
//     .qelm;
// and the time of each, per million elements, the kit's peak bytes per element and the
// converter's peak resident memory per element are printed: all should stay flat from one
// size to the next (linear cost). The machine's load averages are printed with each run;
// measure when the machine is otherwise idle. BENCH_KEEP=1 keeps each run's folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/system/vsy_Error.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

struct BenchBlock
{
    long long k = 0, m = 0;
    long long nodes() const { return (k + 1) * (k + 1) * (m + 1); }
    long long elements() const { return k * k * m; }
    // Node id of grid point (x, y, z), from 1.
    long long node(long long x, long long y, long long z) const { return 1 + x + (k + 1) * (y + (k + 1) * z); }
    // About n elements: k the cube root, m the layers.
    static BenchBlock around(long long n)
    {
        BenchBlock b;
        b.k = std::max(1LL, static_cast<long long>(std::cbrt(static_cast<double>(n))));
        b.m = std::max(1LL, n / (b.k * b.k));
        return b;
    }
};

// The deck's format library: its record's life cycle and the kit format code it opens.
struct BenchDeckLibrary
{
    const char* name; // "deck library", "keyword library", ... as printed
    void* (*begin)();
    void (*install)(void* library, vdm_DataFun* df);
    void (*end)(void* library);
    int type;
};

// What a child reports to its parent.
struct BenchDeckFigures
{
    int ok = 0;
    double openSeconds = 0;
    double readSeconds = 0;
    std::size_t kitPeak = 0;
    int datasets = 0;
    int exitCode = -1;
    double convertSeconds = 0;
};

inline double BenchSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Reads datasets [first, last) of the library open in the interface object, each whole into
// one buffer (room for two words a value: complex datasets); false at the first failure.
inline bool BenchReadDatasets(vdm_DataFun* df, int first, int last)
{
    std::vector<double> buffer;
    for (int i = first; i < last; ++i) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
        buffer.resize(static_cast<std::size_t>(length) * 2 + 64);
        vdm_DataFunReadDataset(df, i, buffer.data());
        if (vdm_DataFunError(df) != 0)
            return false;
    }
    return true;
}

// The deck library alone, with the kit's allocations counted.
inline BenchDeckFigures BenchOpenDeck(const BenchDeckLibrary& lib, const std::string& deck)
{
    using Clock = std::chrono::steady_clock;
    BenchDeckFigures f;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    void* library = lib.begin();
    vdm_DataFun* df = vdm_DataFunBegin();
    lib.install(library, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, deck.c_str(), lib.type);
    f.openSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.ok = vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumDatasets(df, &f.datasets);
    const auto t1 = Clock::now();
    f.ok = f.ok && BenchReadDatasets(df, 0, f.datasets);
    f.readSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
    f.kitPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    lib.end(library);
    return f;
}

// The converter on the deck; its console lines go to the log.
inline BenchDeckFigures BenchConvertDeck(const std::string& dir, const std::string& deck)
{
    BenchDeckFigures f;
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", deck, "-out", dir + "/block.qelm"};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    f.exitCode = quendorMain(4, argv);
    f.convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fflush(stdout);
    return f;
}

// Runs a written deck through the library and through the converter, each in a child
// process of its own, and prints what they took under a line "<label> = <count>
// elements, <nodes> nodes, deck <size> MB (load averages ...)"; the folder is removed (or
// kept). False when either failed.
inline bool BenchDeckMeasure(const BenchDeckLibrary& lib, const std::string& dir, const std::string& deck,
                             const std::string& label, long long elements, long long nodes)
{
    if (BenchGenerateOnly()) {
        BenchGenerated(elements, deck);
        return true;
    }
    const std::string loadBefore = BenchLoadText();
    const double e = static_cast<double>(elements), mb = 1e6, perMillion = 1e6 / e;
    BenchDeckFigures opened, converted;
    rusage libUsage {}, convUsage {};
    const bool libOk = BenchInChild([&] { return BenchOpenDeck(lib, deck); }, opened, libUsage) && opened.ok;
    const bool convOk =
        BenchInChild([&] { return BenchConvertDeck(dir, deck); }, converted, convUsage) && converted.exitCode == 0;
    const long libKiB = libUsage.ru_maxrss, convKiB = convUsage.ru_maxrss;

    std::printf("%s = %lld elements, %lld nodes, deck %.1f MB (load averages %s before, %s after)\n", label.c_str(),
                elements, nodes, BenchFileBytes(deck) / mb, loadBefore.c_str(), BenchLoadText().c_str());
    if (!libOk) {
        std::printf("  the %s FAILED\n", lib.name);
    } else {
        std::printf("  %s: open %.2f s (%.2f s per million elements), %d datasets read in %.2f s; kit peak "
                    "%.1f MB (%.0f B/element), process peak %.1f MB\n",
                    lib.name, opened.openSeconds, opened.openSeconds * perMillion, opened.datasets,
                    opened.readSeconds, opened.kitPeak / mb, opened.kitPeak / e, libKiB * 1024.0 / mb);
    }
    if (!convOk) {
        std::printf("  conversion FAILED (exit code %d); the converter's lines:\n", converted.exitCode);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        std::printf("  conversion: %.2f s (%.2f s per million elements), .qelm %.1f MB, process peak %.1f MB "
                    "(%.0f B/element)\n",
                    converted.convertSeconds, converted.convertSeconds * perMillion,
                    BenchFileBytes(dir + "/block.qelm") / mb, convKiB * 1024.0 / mb, convKiB * 1024.0 / e);
    }
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return libOk && convOk;
}

// A new folder "/tmp/<prefix>_XXXXXX"; empty when it cannot be made.
inline std::string BenchDeckFolder(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// The sizes of the deck benchmarks' arguments "[elements ...]": two sizes by default (half a
// million and a million), n/2 and n for one size given, else the sizes given; empty when a
// size is not positive.
inline std::vector<long long> BenchDeckSizes(int argc, char** argv)
{
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {500000, 1000000};
    else if (sizes.size() == 1)
        sizes = {sizes[0] / 2, sizes[0]};
    for (long long n : sizes)
        if (n < 1)
            return {};
    if (BenchGenerateOnly())
        sizes.erase(sizes.begin(), sizes.end() - 1);
    return sizes;
}

