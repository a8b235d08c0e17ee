// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_nastran
// bench-entry: the converter's entry is compiled in as quendorMain
//
// Generated Nastran bulk-data decks of a hexahedral block: about n CHEXA cards (each with a
// continuation line) in an included file, a skin of CQUAD4 shells with an angle and a
// thickness on the block's bottom face, and the block's grids in the deck, every tenth in
// large-field and every tenth in free-field form, every fifth given in a rectangular system
// that a CORD2R card defines; a solid property per layer of the block, and a shell and a
// laminate property of one id for the skin, so that the property resolution searches the
// skin's properties by their card names. Bars run along every x edge of every fourth layer
// (orientation vectors, end offsets and pin flags on every tenth, on a PBARL section), and
// every grid of the top layer has a grounded spring (CELAS2); the bottom layer is held by an
// SPC1 range, the top layer's grids carry forces and the skin pressures (PLOAD4), with a
// temperature, gravity and a LOAD combination of them, all assembled into load and
// restraint cases at the open. At each size (n = argv[1 ..], default 100,000 and
// a million):
//   - the line and field reader alone (in this process): the deck read twice as the library's
//     driver reads it, every field of every card read as an integer and a real, the INCLUDE
//     file opened where it is named, a rewind between the passes;
//   - the bulk-data library (in a child process): the open (both passes, the grids, systems and
//     elements built, the systems resolved, the element lists turned into node indices) and
//     the read of every dataset of the model, with the kit's allocations counted through its
//     hooks;
//   - the converter's own entry (in a child process) converting the deck to a .qelm.
// The time of the reader per card, and of the library and the converter as bench/BenchDeck.h
// prints them, should stay flat from one size to the next (linear cost).
// Usage: bench_nastran_deck_lines [elements ...] (one size n: n/2 and n)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/formats/nastran/bulk/vdm_NASFilio.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_sink = 0;

void Silent(const char*, int, const char*) {}

struct Deck
{
    long long grids = 0, hexahedra = 0, shells = 0, bars = 0, springs = 0, loads = 0;
    long long elements() const { return hexahedra + shells + bars + springs; }
};

// A block of k x k x m cells (k*k*m close to n): the deck with the grids, the shells and the
// case control, the hexahedra in an included file.
bool WriteDeck(const std::string& folder, long long n, Deck* d)
{
    const long long k = std::max(1LL, static_cast<long long>(std::cbrt(static_cast<double>(n))));
    const long long m = std::max(1LL, n / (k * k));
    const long long nx = k + 1, ny = k + 1, nz = m + 1;
    std::FILE* deck = std::fopen((folder + "/block.bdf").c_str(), "wb");
    std::FILE* mesh = std::fopen((folder + "/mesh.bdf").c_str(), "wb");
    if (!deck || !mesh)
        return false;
    std::fprintf(deck, "SOL 101\nCEND\nTITLE = generated block\nSUBCASE 1\n  SPC = 1\n  LOAD = 2\n"
                       "  DISPLACEMENT(PLOT) = ALL\nBEGIN BULK\n$ the system of every fifth grid: moved by 1 in x\n"
                       "CORD2R  1               1.      0.      0.      1.      0.      1.      +S1\n"
                       "+S1     2.      0.      0.\n$ grids\n");
    long long id = 0;
    for (long long z = 0; z < nz; ++z)
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x < nx; ++x) {
                ++id;
                const bool local = id % 5 == 0;
                const double gx = 0.1 * x - (local ? 1.0 : 0.0), gy = 0.1 * y, gz = 0.25 * z;
                const char* cp = local ? "1" : "";
                if (id % 10 == 3)
                    std::fprintf(deck, "GRID*   %16lld%16s%16.6f%16.6f*G%lld\n*G%lld   %16.6f\n", id, cp, gx, gy, id,
                                 id, gz);
                else if (id % 10 == 7)
                    std::fprintf(deck, "GRID,%lld,%s,%.4f,%.4f,%.4f\n", id, cp, gx, gy, gz);
                else
                    std::fprintf(deck, "GRID    %8lld%8s%8.4f%8.4f%8.4f\n", id, cp, gx, gy, gz);
            }
    std::fprintf(deck, "INCLUDE 'mesh.bdf'\n$ the bottom's skin\n");
    long long e = 0;
    for (long long y = 0; y < k; ++y)
        for (long long x = 0; x < k; ++x) {
            const long long a = 1 + x + nx * y;
            std::fprintf(deck, "CQUAD4  %8lld%8d%8lld%8lld%8lld%8lld%8s\n                        %8s\n", 90000000 + ++e,
                         2, a, a + nx, a + nx + 1, a + 1, "30.", ".05");
        }
    // The skin's id names a shell and a laminate (the shells take the laminate, found by
    // their element card's property names); the block's layers have a solid property each.
    // Bars along x in every fourth layer, springs to ground on the top layer.
    long long bars = 0;
    for (long long z = 0; z < nz; z += 4)
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x + 1 < nx; ++x) {
                const long long a = 1 + x + nx * (y + ny * z);
                ++bars;
                if (bars % 10 == 0) {
                    char mark[32];
                    std::snprintf(mark, sizeof mark, "+B%lld", bars % 1000000);
                    std::fprintf(deck, "CBAR    %8lld%8d%8lld%8lld      0.      1.      0.        %s\n%-8s"
                                       "     123     456      0.      0.     .01      0.      0.     .01\n",
                                 80000000 + bars, 3, a, a + 1, mark, mark);
                } else
                    std::fprintf(deck, "CBAR    %8lld%8d%8lld%8lld      0.      1.      0.\n", 80000000 + bars, 3, a,
                                 a + 1);
            }
    long long springs = 0;
    for (long long g = nx * ny * (nz - 1) + 1; g <= id; ++g)
        std::fprintf(deck, "CELAS2  %8lld    100.%8lld       3\n", 70000000 + ++springs, g);
    d->bars = bars;
    d->springs = springs;
    std::fprintf(deck, "PBARL   3       1               BAR\n        .1      .2\n");
    std::fprintf(deck, "PSHELL  2       1       .1\nPCOMP   %-8d%48sSYM\n", 2, "");
    std::fprintf(deck, "        1       .01     0.              1       .02     45.\nMAT1    1       2.1+5           .3\n");
    for (long long z = 0; z < m; ++z)
        std::fprintf(deck, "PSOLID  %8lld       1\n", 10 + z);
    // Constraints and loads: the bottom layer's grids held by one THRU range, a force on every
    // grid of the top layer, a pressure on every shell of the skin, a temperature and gravity,
    // and the subcase's LOAD combining them.
    std::fprintf(deck, "SPC1    1       123456  1       THRU    %8lld\n", nx * ny);
    long long loads = 0;
    for (long long g = nx * ny * (nz - 1) + 1; g <= id; ++g, ++loads)
        std::fprintf(deck, "FORCE   3       %8lld0       1.      0.      0.      -1.\n", g);
    for (long long s = 1; s <= e; ++s, ++loads)
        std::fprintf(deck, "PLOAD4  4       %8lld5.\n", 90000000 + s);
    std::fprintf(deck, "TEMPD   5       20.\nGRAV    6       0       9.81    0.      0.      -1.\n"
                       "LOAD    2       1.      1.      3       2.      4       1.      5       +L2\n"
                       "+L2     1.      6\n");
    d->loads = loads + 2;
    std::fprintf(deck, "ENDDATA\n");
    d->shells = e;
    e = 0;
    for (long long z = 0; z < m; ++z)
        for (long long y = 0; y < k; ++y)
            for (long long x = 0; x < k; ++x) {
                const long long a = 1 + x + nx * (y + ny * z);
                const long long b = a + nx * ny;
                std::fprintf(mesh, "CHEXA   %8lld%8lld%8lld%8lld%8lld%8lld%8lld%8lld\n        %8lld%8lld\n", ++e, 10 + z, a,
                             a + 1, a + 1 + nx, a + nx, b, b + 1, b + 1 + nx, b + nx);
            }
    d->grids = id;
    d->hexahedra = e;
    return std::fclose(deck) == 0 && std::fclose(mesh) == 0;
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

const BenchDeckLibrary kLibrary = {
    "bulk-data library",
    []() -> void* { return vdm_NASFilBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_NASFilDataFun(static_cast<vdm_NASFil*>(library), df); },
    [](void* library) { vdm_NASFilEnd(static_cast<vdm_NASFil*>(library)); },
    VDM_NASFIL_TYPE,
};

bool Run(long long n)
{
    const std::string dir = BenchDeckFolder("bench_nastran_deck"), deck = dir + "/block.bdf";
    Deck d;
    if (dir.empty() || !WriteDeck(dir, n, &d))
        return false;
    const double bytes = static_cast<double>(BenchFileBytes(deck) + BenchFileBytes(dir + "/mesh.bdf"));

    // The reader alone, in this process.
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_NASFilio* io = vdm_NASFilioBegin();
    int status = 0;
    vdm_NASFilioOpen(io, deck.c_str(), &status);
    if (status != 0)
        return false;
    const auto t0 = Clock::now();
    const long long cards = ReadTwice(io, dir);
    const double reader = std::chrono::duration<double>(Clock::now() - t0).count();
    vdm_NASFilioEnd(io);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    std::printf("%lld cards, deck and included file %.1f MB: the reader alone, 2 passes %.2f s (%.1f ns per card), "
                "kit peak %zu KB (sink %g)\n",
                cards, bytes / 1e6, reader, 1e9 * reader / (2.0 * static_cast<double>(cards)), g_peak / 1024, g_sink);

    char label[160];
    std::snprintf(label, sizeof label, "%lld CHEXA, %lld CQUAD4, %lld CBAR, %lld CELAS2 and %lld load cards",
                  d.hexahedra, d.shells, d.bars, d.springs, d.loads);
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    const bool ok = BenchDeckMeasure(kLibrary, dir, deck, label, d.elements(), d.grids);
    vsy_ErrorSetHandler(previous);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (argc == 1)
        sizes = {100000, 1000000};
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes)
        ok = Run(n) && ok;
    return ok ? 0 : 1;
}
