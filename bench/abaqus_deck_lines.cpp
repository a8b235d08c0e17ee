// bench-deps: kit_abaqus
// The Abaqus deck line reader on a generated deck of a hexahedral block: n nodes and about n
// C3D8 elements (n = argv[1], default a million), with the element block in an included
// file. The deck is read three times as the deck library reads it (fields of every node and
// element line, a rewind before each later pass) at n/2 and n: the time per line should stay
// flat, and the kit's memory the same at both sizes (no allocation per line).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchMemory.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_sink = 0;

// A block of k x k x m cells (k*k*m close to n) as a deck and an included element file.
long long WriteDeck(const std::string& folder, long long n, long long* elements)
{
    const long long k = static_cast<long long>(std::cbrt(static_cast<double>(n)));
    const long long m = n / (k * k);
    const long long nx = k + 1, ny = k + 1, nz = m + 1;
    std::FILE* deck = std::fopen((folder + "/block.inp").c_str(), "wb");
    std::FILE* mesh = std::fopen((folder + "/mesh.inp").c_str(), "wb");
    if (!deck || !mesh)
        std::exit(1);
    std::fprintf(deck, "*Heading\n generated block\n*Node, nset=ALL\n");
    long long id = 0;
    for (long long z = 0; z < nz; ++z)
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x < nx; ++x)
                std::fprintf(deck, "%lld, %.6f, %.6f, %.6f\n", ++id, 0.1 * x, 0.1 * y, 0.25 * z);
    std::fprintf(deck, "*Element, type=C3D8, elset=BLOCK\n*Include, input=mesh.inp\n*Solid Section, elset=BLOCK, "
                       "material=STEEL\n1.,\n*End Step\n");
    long long e = 0;
    for (long long z = 0; z < m; ++z)
        for (long long y = 0; y < k; ++y)
            for (long long x = 0; x < k; ++x) {
                const long long a = 1 + x + nx * (y + ny * z);
                const long long b = a + nx * ny;
                std::fprintf(mesh, "%lld, %lld, %lld, %lld, %lld, %lld, %lld, %lld, %lld\n", ++e, a, a + 1,
                             a + 1 + nx, a + nx, b, b + 1, b + 1 + nx, b + nx);
            }
    std::fclose(deck);
    std::fclose(mesh);
    *elements = e;
    return id;
}

void Run(const std::string& folder, long long n)
{
    long long elements = 0;
    const long long nodes = WriteDeck(folder, n, &elements);
    const double bytes = static_cast<double>(std::filesystem::file_size(folder + "/block.inp") +
                                             std::filesystem::file_size(folder + "/mesh.inp"));
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_ABAInp* inp = vdm_ABAInpBegin();
    int status = 0;
    vdm_ABAInpOpen(inp, (folder + "/block.inp").c_str(), &status);
    if (status != 0)
        std::exit(1);
    const auto t0 = Clock::now();
    long long lines = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass > 0)
            vdm_ABAInpRewind(inp);
        while (true) {
            vdm_ABAInpNextKeyword(inp, &status);
            if (status == VDM_ABAINP_BLANK)
                continue;
            if (status != VDM_ABAINP_KEYWORD)
                break;
            int s;
            while (vdm_ABAInpReadData(inp, VDM_ABAINP_FIELDS, &s), s == VDM_ABAINP_DATA) {
                ++lines;
                g_sink += vdm_ABAInpFieldInt(inp, 0) + vdm_ABAInpFieldReal(inp, 1);
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    vdm_ABAInpClose(inp);
    vdm_ABAInpEnd(inp);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    std::printf("%9lld nodes %9lld elements  %6.1f MB  3 passes %7.2f s  %6.1f ns/line  %6.0f MB/s  kit peak %zu KB\n",
                nodes, elements, bytes / 1e6, seconds, 1e9 * seconds / static_cast<double>(lines),
                3 * bytes / 1e6 / seconds, g_peak / 1024);
    std::filesystem::remove(folder + "/block.inp");
    std::filesystem::remove(folder + "/mesh.inp");
}

} // namespace

int main(int argc, char** argv)
{
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::string folder = (std::filesystem::temp_directory_path() / "quendor_bench_deck").string();
    std::filesystem::create_directories(folder);
    Run(folder, n / 2);
    Run(folder, n);
    std::filesystem::remove_all(folder);
    std::printf("(sink %g)\n", g_sink);
    return 0;
}
