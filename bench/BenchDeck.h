#pragma once
// What the benchmarks of input decks share: a deck library opened through its interface
// object with every dataset of its model read, the kit's allocations counted through its
// hooks; and the converter's own entry (compiled in as quendorMain, "// bench-entry:")
// converting the deck. Each is meant to run in a child process of its own (BenchInChild).
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/system/vsy_Error.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

// What a child reports to its parent.
struct BenchDeckFigures
{
    int ok = 0;
    double openSeconds = 0;
    double readSeconds = 0;
    std::size_t kitPeak = 0;
    int datasets = 0;
    int nodes = 0, elements = 0;
    int exitCode = -1;
    double convertSeconds = 0;
};

// The library made by begin, its slots filled by fill, opens the deck as a file of the type
// and reads every dataset; end releases it.
template <class Library>
BenchDeckFigures BenchDeckOpen(const std::string& deck, int type, Library* (*begin)(),
                               void (*fill)(Library*, vdm_DataFun*), void (*end)(Library*))
{
    using Clock = std::chrono::steady_clock;
    BenchDeckFigures f;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    Library* library = begin();
    vdm_DataFun* df = vdm_DataFunBegin();
    fill(library, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, deck.c_str(), type);
    f.openSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.ok = vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumEntities(df, 1, &f.nodes);
    vdm_DataFunGetNumEntities(df, 4, &f.elements);
    vdm_DataFunGetNumDatasets(df, &f.datasets);
    const auto t1 = Clock::now();
    std::vector<double> buffer;
    for (int i = 0; i < f.datasets && f.ok; ++i) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, datatype = 0;
        vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &datatype);
        buffer.resize(static_cast<std::size_t>(length) + 1);
        vdm_DataFunReadDataset(df, i, buffer.data());
        f.ok = vdm_DataFunError(df) == 0;
    }
    f.readSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
    f.kitPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    end(library);
    return f;
}

// The converter on the deck, writing dir/block.qelm; its console lines go to dir/convert.log.
inline BenchDeckFigures BenchDeckConvert(const std::string& dir, const std::string& deck)
{
    using Clock = std::chrono::steady_clock;
    BenchDeckFigures f;
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", deck, "-out", dir + "/block.qelm"};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    const auto t0 = Clock::now();
    f.exitCode = quendorMain(4, argv);
    f.convertSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fflush(stdout);
    return f;
}

// The lines of a library run and of a conversion, per million of the elements, or what failed.
inline void BenchDeckPrint(const char* library, bool libOk, const BenchDeckFigures& lib, long libKiB, bool convOk,
                           const BenchDeckFigures& conv, long convKiB, const std::string& dir, double elements)
{
    const double mb = 1e6, perMillion = 1e6 / elements;
    if (!libOk) {
        std::printf("  the %s FAILED (%d nodes, %d elements)\n", library, lib.nodes, lib.elements);
    } else {
        std::printf("  %s: open %.2f s (%.2f s per million elements), %d datasets read in %.2f s; kit peak %.1f MB "
                    "(%.0f B/element), process peak %.1f MB\n",
                    library, lib.openSeconds, lib.openSeconds * perMillion, lib.datasets, lib.readSeconds,
                    lib.kitPeak / mb, lib.kitPeak / elements, libKiB * 1024.0 / mb);
    }
    if (!convOk) {
        std::printf("  conversion FAILED (exit code %d); the converter's lines:\n", conv.exitCode);
        std::fflush(stdout);
        if (std::system(("tail -20 '" + dir + "/convert.log'").c_str()) != 0)
            std::printf("  (no log)\n");
    } else {
        std::printf("  conversion: %.2f s (%.2f s per million elements), .qelm %.1f MB, process peak %.1f MB "
                    "(%.0f B/element)\n",
                    conv.convertSeconds, conv.convertSeconds * perMillion, BenchFileBytes(dir + "/block.qelm") / mb,
                    convKiB * 1024.0 / mb, convKiB * 1024.0 / elements);
    }
    std::fflush(stdout);
}
