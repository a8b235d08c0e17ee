// bench-deps: kit_permas
//
// Generated PERMAS decks of a hexahedral block (bench/BenchDeck.h): about n HEXE8 elements,
// every other one continued on a '&' line, with a comment line every thousand elements; the
// block's nodes in a file of their own that the deck includes; an element set per layer, a
// node set of the base, a RANGE set, BOOLEAN sets and an ALL set. At each size (n/2 and n,
// default half a million and a million, or the sizes given):
//   - the statement reader alone (in this process): every statement, data line and token of
//     the deck and its included file, as the library's model pass meets them;
//   - the PERMAS library (in a child process): the open (both passes, the mesh built, numbers
//     made indices, the set rules resolved, the model's datasets defined) and the read of
//     every dataset, with the kit's allocations counted through its hooks.
// The time per million elements and the kit's peak bytes per element should stay flat from
// one size to the next (linear cost). No converter route reaches PERMAS files: the kit's
// multiplexer is their only way in.
// Usage: bench_kit_permas [elements ...]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASReader.h"

namespace {

const int kStates = 4;

bool WriteDeck(const std::string& dir, const BenchBlock& b)
{
    std::FILE* f = std::fopen((dir + "/nodes.dat").c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "$COOR\n");
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x)
                std::fprintf(f, "%lld %.6f %.6f %.6f\n", b.node(x, y, z), 0.1 * x, 0.1 * y, 0.25 * z);
    if (std::fclose(f) != 0 || !(f = std::fopen((dir + "/block.dat").c_str(), "wb")))
        return false;
    std::fprintf(f, "! generated block\n$ENTER COMPONENT NAME = BLOCK\n$STRUCTURE\n"
                    "$INCLUDE FILE = 'nodes.dat'\n");
    long long e = 0;
    for (long long z = 0; z < b.m; ++z) {
        std::fprintf(f, "$ELEMENT TYPE = HEXE8 ESET = LAYER%lld\n", z + 1);
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x) {
                ++e;
                if (e % 1000 == 0)
                    std::fprintf(f, "! element %lld\n", e);
                std::fprintf(f, e % 2 ? "%lld %lld %lld %lld %lld\n & %lld %lld %lld %lld\n"
                                      : "%lld %lld %lld %lld %lld %lld %lld %lld %lld\n",
                             e, b.node(x, y, z), b.node(x + 1, y, z), b.node(x + 1, y + 1, z), b.node(x, y + 1, z),
                             b.node(x, y, z + 1), b.node(x + 1, y, z + 1), b.node(x + 1, y + 1, z + 1),
                             b.node(x, y + 1, z + 1));
            }
    }
    std::fprintf(f, "$NSET NAME = BASE\n");
    int column = 0;
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, ++column % 10 == 0 ? "%lld\n" : "%lld ", b.node(x, y, 0));
    std::fprintf(f, "\n$NSET NAME = TOP RULE = RANGE\n%lld %lld\n", b.node(0, 0, b.m), b.node(b.k, b.k, b.m));
    std::fprintf(f, "$NSET NAME = ENDS RULE = BOOLEAN\nBASE OR TOP\n$ESET NAME = ALLE RULE = ALL\n"
                    "$ESET NAME = INNER RULE = BOOLEAN\nALLE AND NOT LAYER1\n$END STRUCTURE\n$EXIT COMPONENT\n");
    for (int state = 1; state <= kStates; ++state) {
        std::fprintf(f, "$DATA DISP NCOL = 6 TIME = %d.0\n", state);
        for (long long node = 1; node <= b.nodes(); ++node)
            std::fprintf(f, "%lld %d 0.5 0.25 0 0 0\n", node, state);
        std::fprintf(f, "$DATA ELSE NCOL = 1 TIME = %d.0\n", state);
        for (long long element = 1; element <= b.elements(); ++element)
            std::fprintf(f, "%lld %.3f\n", element, 0.001 * element);
    }
    return std::fclose(f) == 0;
}

// The statement reader over the deck: statements, data lines and tokens, includes followed.
bool ReadStatements(const std::string& dir, long long* lines, double* seconds)
{
    const auto t0 = std::chrono::steady_clock::now();
    vdm_PERMASReader* reader = vdm_PERMASReaderBegin();
    int result = 0;
    vdm_PERMASReaderOpen(reader, (dir + "/block.dat").c_str(), &result);
    std::size_t sink = 0;
    *lines = 0;
    for (; result == 0;) {
        const char* keyword = "";
        int count = 0;
        vdm_PERMASReaderNextStatement(reader, &keyword, &count);
        if (count < 0)
            break;
        if (std::strcmp(keyword, "INCLUDE") == 0)
            vdm_PERMASReaderInclude(reader, (dir + "/" + vdm_PERMASReaderTokenText(reader, 3)).c_str(), &result);
        for (int n = 1; n > 0;) {
            vdm_PERMASReaderNextData(reader, &n);
            for (int k = 1; k <= n; ++k)
                sink += std::strlen(vdm_PERMASReaderTokenText(reader, k));
            *lines += n > 0;
        }
    }
    vdm_PERMASReaderEnd(reader);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return result == 0 && sink > 0;
}

const BenchDeckLibrary kLibrary = {
    "PERMAS library",
    []() -> void* { return vdm_PERMASLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_PERMASLibDataFun(static_cast<vdm_PERMASLib*>(library), df); },
    [](void* library) { vdm_PERMASLibEnd(static_cast<vdm_PERMASLib*>(library)); },
    VDM_PERMASLIB_TYPE,
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes) {
        const BenchBlock b = BenchBlock::around(n);
        const std::string dir = BenchDeckFolder("bench_kit_permas");
        if (dir.empty() || !WriteDeck(dir, b))
            return 1;
        if (BenchGenerateOnly()) {
            BenchGenerated(b.elements(), dir + "/block.dat");
            continue;
        }
        const std::string loadBefore = BenchLoadText();
        const double e = static_cast<double>(b.elements()), mb = 1e6, perMillion = 1e6 / e;
        const long long bytes = BenchFileBytes(dir + "/block.dat") + BenchFileBytes(dir + "/nodes.dat");
        long long lines = 0;
        double readerSeconds = 0;
        const bool readerOk = ReadStatements(dir, &lines, &readerSeconds);
        BenchDeckFigures opened;
        rusage usage {};
        const bool libOk =
            BenchInChild([&] { return BenchOpenDeck(kLibrary, dir + "/block.dat"); }, opened, usage) && opened.ok;
        std::printf("%lldx%lldx%lld = %lld elements, %lld nodes, deck %.1f MB (load averages %s before, %s after)\n",
                    b.k, b.k, b.m, b.elements(), b.nodes(), bytes / mb, loadBefore.c_str(), BenchLoadText().c_str());
        if (readerOk)
            std::printf("  statement reader: %lld data lines in %.2f s (%.2f s per million elements)\n", lines,
                        readerSeconds, readerSeconds * perMillion);
        else
            std::printf("  statement reader FAILED\n");
        if (libOk)
            std::printf("  %s: open %.2f s (%.2f s per million elements), %d datasets read in %.2f s; kit peak "
                        "%.1f MB (%.0f B/element), process peak %.1f MB\n",
                        kLibrary.name, opened.openSeconds, opened.openSeconds * perMillion, opened.datasets,
                        opened.readSeconds, opened.kitPeak / mb, opened.kitPeak / e, usage.ru_maxrss * 1024.0 / mb);
        else
            std::printf("  the %s FAILED\n", kLibrary.name);
        std::fflush(stdout);
        BenchKeepOrRemove(dir);
        ok = ok && readerOk && libOk;
    }
    return ok ? 0 : 1;
}
