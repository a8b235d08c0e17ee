// bench-deps: kit_nastran
// The Nastran bulk-data line and field reader on a generated deck of a hexahedral block: about
// n CHEXA cards (n = argv[1], default a million, each with a continuation line) in an included
// file, and their grids in the deck, every tenth in large-field and every tenth in free-field
// form. The deck is read twice as the library's driver reads it (case control statement by
// statement, then every card with all its fields read as integers and reals, the INCLUDE file
// opened where it is named, a rewind between the passes); then the library itself opens it,
// which reads it to the end of its first pass (its grid and element cards are not read yet).
// Run at n/2 and n: the time per card should stay flat, and the kit's memory the same at both
// sizes (nothing is allocated per card).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_sink = 0;

void Silent(const char*, int, const char*) {}

// A block of k x k x m cells (k*k*m close to n): the deck with the grids and the case control,
// the elements in an included file. Returns the number of grids.
long long WriteDeck(const std::string& folder, long long n, long long* elements)
{
    const long long k = static_cast<long long>(std::cbrt(static_cast<double>(n)));
    const long long m = n / (k * k);
    const long long nx = k + 1, ny = k + 1, nz = m + 1;
    std::FILE* deck = std::fopen((folder + "/block.bdf").c_str(), "wb");
    std::FILE* mesh = std::fopen((folder + "/mesh.bdf").c_str(), "wb");
    if (!deck || !mesh)
        std::exit(1);
    std::fprintf(deck, "SOL 101\nCEND\nTITLE = generated block\nSUBCASE 1\n  SPC = 1\n  LOAD = 2\n"
                       "  DISPLACEMENT(PLOT) = ALL\nBEGIN BULK\n$ grids\n");
    long long id = 0;
    for (long long z = 0; z < nz; ++z)
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x < nx; ++x) {
                ++id;
                if (id % 10 == 3)
                    std::fprintf(deck, "GRID*   %16lld%16s%16.6f%16.6f*G%lld\n*G%lld   %16.6f\n", id, "", 0.1 * x,
                                 0.1 * y, id, id, 0.25 * z);
                else if (id % 10 == 7)
                    std::fprintf(deck, "GRID,%lld,,%.4f,%.4f,%.4f\n", id, 0.1 * x, 0.1 * y, 0.25 * z);
                else
                    std::fprintf(deck, "GRID    %8lld%8s%8.4f%8.4f%8.4f\n", id, "", 0.1 * x, 0.1 * y, 0.25 * z);
            }
    std::fprintf(deck, "INCLUDE 'mesh.bdf'\nPSOLID  1       1\nMAT1    1       2.1+5           .3\nENDDATA\n");
    long long e = 0;
    for (long long z = 0; z < m; ++z)
        for (long long y = 0; y < k; ++y)
            for (long long x = 0; x < k; ++x) {
                const long long a = 1 + x + nx * (y + ny * z);
                const long long b = a + nx * ny;
                std::fprintf(mesh, "CHEXA   %8lld%8d%8lld%8lld%8lld%8lld%8lld%8lld\n        %8lld%8lld\n", ++e, 1, a,
                             a + 1, a + 1 + nx, a + nx, b, b + 1, b + 1 + nx, b + nx);
            }
    std::fclose(deck);
    std::fclose(mesh);
    *elements = e;
    return id;
}

// The two passes of the driver over the deck; the number of cards of one pass.
long long ReadTwice(vdm_NASFilio* io, const std::string& folder)
{
    long long cards = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0)
            vdm_NASFilioRewind(io);
        cards = 0;
        char line[VDM_NASFILIO_LINE];
        for (vdm_NASFilioReadStatement(io); !vdm_NASFilioIsEnd(io); vdm_NASFilioReadStatement(io)) {
            vdm_NASFilioGetLine(io, line);
            if (std::strncmp(line, "BEGIN", 5) == 0)
                break;
        }
        for (vdm_NASFilioReadLine(io); !vdm_NASFilioIsEnd(io);) {
            if (vdm_NASFilioIsComment(io)) {
                vdm_NASFilioReadCard(io);
                continue;
            }
            vdm_NASFilioClearFields(io);
            vdm_NASFilioReadCard(io);
            ++cards;
            const int n = vdm_NASFilioNumFields(io);
            for (int i = 0; i < n; ++i)
                g_sink += vdm_NASFilioFieldi(io, i) + vdm_NASFilioFieldd(io, i);
            if (io->include) {
                int status = 0;
                vdm_NASFilioOpen(io, (folder + "/mesh.bdf").c_str(), &status);
                vdm_NASFilioReadLine(io);
            }
        }
    }
    return cards;
}

void Run(const std::string& folder, long long n)
{
    long long elements = 0;
    const long long nodes = WriteDeck(folder, n, &elements);
    const double bytes = static_cast<double>(std::filesystem::file_size(folder + "/block.bdf") +
                                             std::filesystem::file_size(folder + "/mesh.bdf"));
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_NASFilio* io = vdm_NASFilioBegin();
    int status = 0;
    vdm_NASFilioOpen(io, (folder + "/block.bdf").c_str(), &status);
    if (status != 0)
        std::exit(1);
    const auto t0 = Clock::now();
    const long long cards = ReadTwice(io, folder);
    const double reader = std::chrono::duration<double>(Clock::now() - t0).count();
    vdm_NASFilioEnd(io);
    const std::size_t readerPeak = g_peak;

    // The library: its first pass over the whole deck.
    g_live = g_peak = 0;
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    vdm_NASFil* fil = vdm_NASFilBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASFilDataFun(fil, df);
    const auto t1 = Clock::now();
    vdm_DataFunOpen(df, 0, (folder + "/block.bdf").c_str(), VDM_NASFIL_TYPE);
    const double library = std::chrono::duration<double>(Clock::now() - t1).count();
    vdm_DataFunError(df);
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_NASFilEnd(fil);
    vsy_ErrorSetHandler(previous);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);

    std::printf("%9lld grids %9lld elements %9lld cards  %6.1f MB  reader 2 passes %6.2f s %6.1f ns/card "
                "peak %zu KB  library 1st pass %6.2f s %6.1f ns/card peak %zu KB\n",
                nodes, elements, cards, bytes / 1e6, reader, 1e9 * reader / (2.0 * static_cast<double>(cards)),
                readerPeak / 1024, library, 1e9 * library / static_cast<double>(cards), g_peak / 1024);
    std::printf("%s\n", BenchLoadText().c_str());
    std::filesystem::remove(folder + "/block.bdf");
    std::filesystem::remove(folder + "/mesh.bdf");
}

} // namespace

int main(int argc, char** argv)
{
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::string folder = (std::filesystem::temp_directory_path() / "quendor_bench_nastran").string();
    std::filesystem::create_directories(folder);
    Run(folder, n / 2);
    Run(folder, n);
    std::filesystem::remove_all(folder);
    std::printf("(sink %g)\n", g_sink);
    return 0;
}
